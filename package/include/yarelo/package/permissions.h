#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "yarelo/package/result.h"

namespace yarelo::package {

// Command names as the shell's bridge receives them: "<service>|<command>", core services as
// "core:<module>|<command>".
namespace commands {
inline constexpr std::string_view kAppName = "core:app|name";
inline constexpr std::string_view kAppVersion = "core:app|version";
inline constexpr std::string_view kAppIdentifier = "core:app|identifier";
inline constexpr std::string_view kWindowTitle = "core:window|title";
inline constexpr std::string_view kWindowInnerSize = "core:window|inner_size";
inline constexpr std::string_view kWindowIsMaximized = "core:window|is_maximized";
inline constexpr std::string_view kWindowToggleMaximize = "core:window|toggle_maximize";

inline constexpr std::string_view kDialogAsk = "dialog|ask";
inline constexpr std::string_view kDialogConfirm = "dialog|confirm";
inline constexpr std::string_view kDialogMessage = "dialog|message";
inline constexpr std::string_view kDialogOpen = "dialog|open";
inline constexpr std::string_view kDialogSave = "dialog|save";

inline constexpr std::string_view kFsExists = "fs|exists";
inline constexpr std::string_view kFsReadDir = "fs|read_dir";
inline constexpr std::string_view kFsReadFile = "fs|read_file";
inline constexpr std::string_view kFsReadTextFile = "fs|read_text_file";
inline constexpr std::string_view kFsReadTextFileLines = "fs|read_text_file_lines";
inline constexpr std::string_view kFsReadTextFileLinesNext = "fs|read_text_file_lines_next";

inline constexpr std::string_view kLog = "log|log";

inline constexpr std::string_view kProcessExit = "process|exit";
inline constexpr std::string_view kProcessRestart = "process|restart";
}  // namespace commands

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

// The granted commands, in order: core, dialog, file, logging, process.
const std::vector<std::string_view>& granted_commands();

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
