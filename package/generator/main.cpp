// Build-time generator: turns the built page in dist/ into the embedded file table's C++ source.
//   yarelo-embed-generator <front-end folder> <output .cpp>

#include <cstdio>
#include <fstream>
#include <string>

#include "yarelo/package/table_builder.h"

// Builds the embedded file table from the front-end folder named by the first argument, makes sure
// its paths include "/index.html", and writes the table as C++ source to the second argument. The
// source goes first to "<output>.tmp" and is renamed into place only after the stream reports no
// error, so the output path never receives a half-written file. Exit code 2 means a wrong argument
// count, 1 any failure, 0 success.
int main(int argc, char** argv) {
  using namespace yarelo::package;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <front-end folder> <output .cpp>\n", argv[0]);
    return 2;
  }
  yarelo::Result<OwnedTable> table = build_table_from_folder(argv[1]);
  if (!table) {
    std::fprintf(stderr, "embed generator: %s\n", table.error().message.c_str());
    return 1;
  }
  if (!lookup_embedded_file(table.value().view(), "/index.html")) {
    std::fprintf(stderr, "embed generator: %s holds no index.html (build the page first)\n", argv[1]);
    return 1;
  }
  const std::string source = write_table_source(table.value().view());

  const std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
    if (!out) {
      std::fprintf(stderr, "embed generator: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "embed generator: cannot move %s into place\n", temp.c_str());
    return 1;
  }
  return 0;
}
