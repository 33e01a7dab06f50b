#include "lib/package_thread.h"

#include <cstdio>

namespace yarelo {

Result<package::ApplicationPackage> package_thread(const package::EmbeddedFileTable& table) {
  Result<package::ApplicationPackage> built = package::build_package(table);
  if (!built)
    std::fprintf(stderr, "thread '%s' failed: %s\n", kStartupThreadName, built.error().message.c_str());
  return built;
}

}  // namespace yarelo
