#pragma once

// Build-time side of the embedded file table: used by the generator and by the tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"
#include "yarelo/package/embedded_files.h"

namespace yarelo::package {

inline constexpr int kBrotliWindowBits = 22;
inline constexpr int kBrotliQuality = 11;

struct SourceFile {
  std::string path;  // "/" + the path below the front-end folder, "/" between components
  std::string content;
};

// Every regular file below `dir`, dot-files included, sorted by path.
Result<std::vector<SourceFile>> read_front_end(const std::filesystem::path& dir);

// One brotli stream with a 22-bit window.
Result<std::string> compress_brotli(std::string_view data);

struct ChdLayout {
  uint64_t key = 0;
  std::vector<Displacement> displacements;
  std::vector<size_t> order;  // order[slot] = index into the key list of the key stored at that slot
};

// A compress-hash-displace layout for distinct keys; the search is seeded so the result is the
// same on every build.
Result<ChdLayout> build_chd(const std::vector<std::string>& keys, uint64_t seed = 0x59617265'6c6f5456ULL);

struct TableItem {
  std::string path;
  std::string stream;  // one brotli stream
  size_t size = 0;     // decoded length, 0 when unknown
};

// A table that owns its paths and streams (tests, and the generator before it writes source).
class OwnedTable {
 public:
  OwnedTable() = default;
  OwnedTable(const OwnedTable&) = delete;
  OwnedTable& operator=(const OwnedTable&) = delete;
  OwnedTable(OwnedTable&&) = default;
  OwnedTable& operator=(OwnedTable&&) = default;

  const EmbeddedFileTable& view() const { return view_; }
  // Replaces the stored stream of `path` (tests use it to damage an entry).
  bool replace_stream(std::string_view path, std::string stream);

  friend Result<OwnedTable> build_table(std::vector<struct TableItem> items);

 private:
  void refresh();

  std::vector<std::string> paths_;
  std::vector<std::string> streams_;
  std::vector<size_t> sizes_;
  std::vector<EmbeddedFile> entries_;
  std::vector<Displacement> displacements_;
  EmbeddedFileTable view_;
};

// Lays out already compressed streams, keyed by path.
Result<OwnedTable> build_table(std::vector<TableItem> items);

// Reads, compresses and lays out a whole front-end folder.
Result<OwnedTable> build_table_from_folder(const std::filesystem::path& dir);

// C++ source that defines embedded_file_table() with this table's contents.
std::string write_table_source(const EmbeddedFileTable& table);

}  // namespace yarelo::package
