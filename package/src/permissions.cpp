/*
 * Decides which commands a window may call and which filesystem paths a permission set covers.
 * Window labels are matched against glob patterns with '*', '?' and bracket classes, which
 * WindowPattern::parse validates once so that matching never meets an unclosed class. FileScope
 * stores normalised allowed paths under a mutex and answers a query by normalising the candidate
 * the same way and comparing whole components. resolve_permission_set grants every declared
 * command to the main window for local pages, and is_command_allowed consults that set.
 */
#include "yarelo/package/permissions.h"

#include <algorithm>
#include <system_error>

#include "yarelo/package/commands.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::package {
namespace fs = std::filesystem;
namespace {

// A class "[...]" starting at p[i] (just after "["); sets `end` past its "]".
bool class_matches(std::string_view p, size_t i, char c, size_t& end, bool& valid) {
  // Example: for "[!a-c]" and c = 'x', negate is set, no range hits, and the result is true. valid
  // is false when no closing ']' is found, and end then lies past the pattern.
  bool negate = false;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
    negate = true;
    ++i;
  }
  bool hit = false;
  bool first = true;
  // A ']' right after "[" or "[!" is a member rather than the end, so "[]a]" matches ']' or 'a'.
  while (i < p.size() && (p[i] != ']' || first)) {
    first = false;
    char lo = p[i], hi = p[i];
    // A '-' forms a range only when a member other than ']' follows it, so "[a-]" holds 'a' and
    // '-'.
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      hi = p[i + 2];
      i += 2;
    }
    if (c >= lo && c <= hi) hit = true;
    ++i;
  }
  valid = i < p.size();
  end = i + 1;
  return hit != negate;
}

// Wildcard match with one-star backtracking: on a mismatch, the last '*' absorbs one more
// character of s and matching restarts after it. '*' crosses '/' like any other character.
// Example: "main*" matches "main-2", and "a?c" matches "abc" but not "ac".
bool glob(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
      continue;
    }
    if (pi < p.size()) {
      if (p[pi] == '?') {
        ++pi;
        ++si;
        continue;
      }
      if (p[pi] == '[') {
        size_t end = 0;
        bool valid = false;
        // A class that does not match, or is unclosed, falls through to the backtracking step
        // below like a literal mismatch.
        if (class_matches(p, pi + 1, s[si], end, valid) && valid) {
          pi = end;
          ++si;
          continue;
        }
      } else if (p[pi] == s[si]) {
        ++pi;
        ++si;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    pi = star + 1;
    si = ++mark;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Makes a path absolute, resolves symbolic links in its existing part with weakly_canonical, and
// drops a trailing separator so that holds compares equal component lists. Example: "/a/b/"
// becomes "/a/b", while the root stays as it is.
Result<fs::path> normal_form(const fs::path& path) {
  if (path.empty()) return Error{"empty path"};
  // The system would read such a path only up to its NUL: a different path from the one checked.
  if (path.native().find('\0') != fs::path::string_type::npos) return Error{"path holds a NUL character"};
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return Error{"cannot make " + path.string() + " absolute: " + ec.message()};
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) return Error{"cannot resolve " + path.string() + ": " + ec.message()};
  canonical = canonical.lexically_normal();
  // A trailing separator would leave an empty last component, and then "/a/b/" would fail to hold
  // "/a/b/c" component by component.
  if (!canonical.has_filename() && canonical != canonical.root_path()) canonical = canonical.parent_path();
  return canonical;
}

// Component-wise: "/a/b" holds "/a/b/c" but not "/a/bc".
bool holds(const fs::path& folder, const fs::path& path) {
  auto f = folder.begin(), p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == path.end() || *f != *p) return false;
  }
  return true;
}

}  // namespace

Result<WindowPattern> WindowPattern::parse(std::string_view pattern) {
  if (pattern.empty()) return Error{"empty window pattern"};
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '[') continue;
    size_t end = 0;
    bool valid = false;
    class_matches(pattern, i + 1, 'a', end, valid);
    if (!valid) return Error{"unclosed class in window pattern " + std::string(pattern)};
    i = end - 1;
  }
  WindowPattern out;
  out.source_ = std::string(pattern);
  return out;
}

bool WindowPattern::matches(std::string_view label) const {
  return glob(source_, label);
}

// Normalisation touches the filesystem, so it runs before the lock is taken; with_tree also grants
// everything beneath the path.
Status FileScope::allow(const fs::path& path, bool with_tree) {
  Result<fs::path> normal = normal_form(path);
  if (!normal) return normal.error();
  std::lock_guard lock(mutex_);
  allowed_.push_back({std::move(normal.value()), with_tree});
  return {};
}

bool FileScope::allows(const fs::path& path) const {
  Result<fs::path> normal = normal_form(path);
  return normal && covers(normal.value());
}

// For a path already resolved elsewhere: there is no filesystem access, but the path must be
// absolute and already lexically normal, so "/a/x/../b" is refused rather than compared as
// written.
bool FileScope::allows_opened(const fs::path& resolved) const {
  return resolved.is_absolute() && resolved == resolved.lexically_normal() && covers(resolved);
}

// Denied folders are checked first and win over any allowance. An allowed entry covers p when it
// equals p or, with with_tree, when it holds p.
bool FileScope::covers(const fs::path& p) const {
  std::lock_guard lock(mutex_);
  for (const auto& denied : denied_)
    if (holds(denied, p)) return false;
  return std::any_of(allowed_.begin(), allowed_.end(),
                     [&](const Allowed& a) { return a.path == p || (a.with_tree && holds(a.path, p)); });
}

std::span<const std::string_view> granted_commands() {
  return commands::kDeclared;
}

// Each declared command gets one Local entry limited to the main window label; a label that fails
// to parse fails the whole set.
Result<PermissionSet> resolve_permission_set() {
  Result<WindowPattern> main_window = WindowPattern::parse(kMainWindowLabel);
  if (!main_window) return main_window.error();
  PermissionSet set;
  for (const std::string_view command : granted_commands()) {
    PermissionEntry entry;
    entry.command = std::string(command);
    entry.context = CommandContext::Local;
    entry.windows.push_back(main_window.value());
    set.allowed[entry.command].push_back(std::move(entry));
  }
  return set;
}

// Local entries serve only pages whose origin equals kPrivateOrigin exactly, and other entries
// only pages from any other origin; an unknown command is refused.
bool is_command_allowed(const PermissionSet& set, std::string_view command, std::string_view window_label,
                        std::string_view page_origin) {
  const auto found = set.allowed.find(command);
  if (found == set.allowed.end()) return false;
  const bool local_page = page_origin == kPrivateOrigin;
  for (const PermissionEntry& entry : found->second) {
    if ((entry.context == CommandContext::Local) != local_page) continue;
    for (const WindowPattern& pattern : entry.windows)
      if (pattern.matches(window_label)) return true;
  }
  return false;
}

// A set without a file scope allows no paths.
bool file_scope_allows(const PermissionSet& set, const fs::path& path) {
  return set.file_scope && set.file_scope->allows(path);
}

Status allow_in_file_scope(const PermissionSet& set, const fs::path& path, bool with_tree) {
  if (!set.file_scope) return Error{"the permission set has no file scope"};
  return set.file_scope->allow(path, with_tree);
}

}  // namespace yarelo::package
