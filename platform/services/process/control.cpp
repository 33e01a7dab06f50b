#include "services/process/control.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace yarelo::services::process {

namespace fs = std::filesystem;

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

Result<std::vector<std::string>> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return Error{"cannot read this process's arguments"};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each argument ends with a NUL.
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, start, end - start);
    start = end + 1;
  }
  if (arguments.empty()) return Error{"this process has no arguments"};
  return arguments;
}

Status start_detached(const fs::path& executable, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // glibc's posix_spawn reports a failed exec as its result, so a missing executable fails here.
  const int rc = posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return Error{"cannot start " + executable.string() + ": " + std::strerror(rc)};
  return {};
}

Status restart_process() {
  Result<std::vector<std::string>> arguments = own_arguments();
  if (!arguments) return arguments.error();
  // The link names the running image even when its file has been replaced or deleted since.
  if (Status started = start_detached("/proc/self/exe", arguments.value()); !started) return started;
  exit_process(0);
}

}  // namespace yarelo::services::process
