#include "support/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace yarelo {

namespace fs = std::filesystem;

namespace {

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

Result<fs::path> home_folder() {
  if (const char* home = non_empty_env("HOME")) return fs::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (rc != 0) return Error{std::string("cannot read the user's passwd entry: ") + std::strerror(rc)};
  if (!found || !found->pw_dir || !*found->pw_dir) return Error{"the user has no home folder"};
  return fs::path(found->pw_dir);
}

}  // namespace

Result<fs::path> user_folder(std::string_view identifier) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* data = non_empty_env("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
    return fs::path(data) / identifier;
  Result<fs::path> home = home_folder();
  if (!home) return home.error();
  return home.value() / ".local" / "share" / identifier;
}

Result<fs::path> make_user_folder(std::string_view identifier) {
  Result<fs::path> folder = user_folder(identifier);
  if (!folder) return folder.error();
  if (Status made = make_folder(folder.value()); !made) return made.error();
  return folder;
}

Status make_folder(const fs::path& folder) {
  auto failed = [&](std::string_view reason) {
    return Error{"cannot make the folder " + folder.string() + ": " + std::string(reason)};
  };
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return failed(std::strerror(errno));
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return failed(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return failed("not a folder");
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return failed(std::string("cannot make it private: ") + std::strerror(errno));
  return {};
}

}  // namespace yarelo
