// A small program for the process service's tests.
//   process_probe exit <code>           prints "flushed" without a line feed, then ends with <code>
//   process_probe restart <file> ...    restarts itself once; the second run writes its arguments,
//                                       one per line, to <file>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "services/process/control.h"

namespace process = yarelo::services::process;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "exit") {
    std::fputs("flushed", stdout);
    process::exit_process(std::atoi(argv[2]));
  }
  if (mode == "restart") {
    if (!std::getenv("YARELO_PROBE_RESTARTED")) {
      setenv("YARELO_PROBE_RESTARTED", "1", 1);
      const yarelo::Status restarted = process::restart_process();
      std::fprintf(stderr, "%s\n", restarted.error().message.c_str());
      return 3;
    }
    std::ofstream out(argv[2]);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    return 0;
  }
  return 2;
}
