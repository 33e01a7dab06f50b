#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace yarelo::package {

// A glob over window labels: "*" any run, "?" one character, "[abc]", "[a-z]", "[!x]" a class.
class WindowPattern {
 public:
  static Result<WindowPattern> parse(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& source() const { return source_; }
  friend bool operator==(const WindowPattern&, const WindowPattern&) = default;

 private:
  std::string source_;
};

enum class CommandContext {
  Local,   // only pages served from the private origin
  Remote,  // pages of other origins (no entry uses it)
};

struct PermissionEntry {
  std::string command;
  CommandContext context = CommandContext::Local;
  std::vector<WindowPattern> windows;
  std::vector<std::string> webviews;
  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// The paths the file commands may reach: only those the user picked in this run.
class FileScope {
 public:
  // Allows a picked file or folder; a folder's contents only with `with_tree`.
  Status allow(const std::filesystem::path& path, bool with_tree);
  // Yes for a path that resolves into the scope.
  bool allows(const std::filesystem::path& path) const;
  // Yes for the path that the system gives for a file it opened (absolute, with every link
  // resolved), compared as it stands: resolving it again could follow a link swapped in since.
  bool allows_opened(const std::filesystem::path& resolved) const;

 private:
  bool covers(const std::filesystem::path& normal) const;

  struct Allowed {
    std::filesystem::path path;
    bool with_tree;
  };
  mutable std::mutex mutex_;
  std::vector<Allowed> allowed_;
  std::vector<std::filesystem::path> denied_;
};

struct PermissionSet {
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;  // none
  // Behind a pointer so that the set can be moved from the start-up thread to the main thread,
  // and shared so that a file command that outlives the window still holds it.
  std::shared_ptr<FileScope> file_scope = std::make_shared<FileScope>();
};

// The label of the program's one window, the window the commands are granted to.
inline constexpr std::string_view kMainWindowLabel = "main";

// The granted commands: every declared one (commands.h), in its order.
std::span<const std::string_view> granted_commands();

// The compiled-in set: every granted command for the window "main", local context, no scope.
Result<PermissionSet> resolve_permission_set();

// Yes when the command has an entry whose window pattern matches `window_label` and the page's
// origin is the private origin.
bool is_command_allowed(const PermissionSet& set, std::string_view command, std::string_view window_label,
                        std::string_view page_origin);

// Yes when `path` was picked, or lies in a folder picked with its tree, and no denied path covers
// it. Paths are compared absolute, normalised and with symbolic links resolved.
bool file_scope_allows(const PermissionSet& set, const std::filesystem::path& path);

// Called by the dialog service for each path the user picked.
Status allow_in_file_scope(const PermissionSet& set, const std::filesystem::path& path,
                           bool with_tree = false);

}  // namespace yarelo::package
