#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "yarelo/package/embedded_files.h"
#include "yarelo/package/permissions.h"

namespace yarelo::package {

inline constexpr std::string_view kProductName = "Yarelo TV Player";
inline constexpr std::string_view kVersion = "1.8.4";
inline constexpr std::string_view kIdentifier = "com.quorvane.yarelotv";

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  static Result<SemVer> parse(std::string_view text);
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct Url {
  std::string scheme;
  std::string host;
  uint16_t port = 0;
  std::string path;
  static Result<Url> parse(std::string_view text);
  friend bool operator==(const Url&, const Url&) = default;
};

enum class DragDrop { TakenByShell, HandedToPage };

// Every setting of the one window; std::nullopt means the setting is absent and the shell's
// behaviour without it applies.
struct WindowSettings {
  std::string label;
  std::string url;  // application path on the private origin
  bool create_at_start = true;
  std::string title;
  double width = 0, height = 0;  // logical pixels
  std::optional<double> x, y;
  bool center = false;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<bool> prevent_overflow;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool focus = true, focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  DragDrop drag_drop = DragDrop::TakenByShell;
  bool use_https_scheme = false;
  bool incognito = false;
  bool zoom_hotkeys = false, browser_extensions = false;
  bool javascript_disabled = false;
  std::optional<bool> devtools;
  std::optional<std::string> user_agent, proxy_url, additional_browser_args;
  std::optional<std::string> data_directory, data_store_identifier;
  std::optional<std::string> background_color, theme;
  std::optional<std::string> background_throttling;
  std::optional<std::string> parent, window_class_name, tabbing_identifier;
  std::optional<std::string> window_effects, title_bar_style;
  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;      // none
  std::optional<std::string> dev_content_security_policy;  // none
  bool isolation = false;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  bool asset_protocol = false;
  friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  bool inject_global_api = true;
  SecuritySettings security;
  Url dev_url;                // used by development builds only
  std::string frontend_dist;  // relative to package/
  std::vector<std::string> bundle_icons;
  std::vector<std::string> service_settings;  // none: every service runs with its defaults
  friend bool operator==(const AppConfiguration&, const AppConfiguration&) = default;
};

struct PackageDetails {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
  friend bool operator==(const PackageDetails&, const PackageDetails&) = default;
};

// A page script of the shell's global API object; the shell supplies the source for each name.
struct GlobalApiScript {
  std::string_view name;
  friend bool operator==(const GlobalApiScript&, const GlobalApiScript&) = default;
};

inline constexpr size_t kWindowIconSide = 32;
inline constexpr size_t kWindowIconBytes = kWindowIconSide * kWindowIconSide * 4;

// The 32x32 image of the application icon as RGBA, rows from the top.
const std::array<uint8_t, kWindowIconBytes>& default_window_icon();

struct ApplicationPackage {
  AppConfiguration configuration;
  PackageDetails details;
  const std::array<uint8_t, kWindowIconBytes>* default_window_icon = nullptr;
  PermissionSet permissions;
  const EmbeddedFileTable* embedded_files = nullptr;
  std::vector<GlobalApiScript> global_api_scripts;

  // The embedded files' lookups, for the shell's handler of the private origin.
  std::optional<std::vector<uint8_t>> find_file(std::string_view path) const {
    return find_embedded_file(*embedded_files, path);
  }
  OriginResponse serve(std::string_view request, Logger* logger = nullptr) const {
    return serve_private_origin(*embedded_files, request, logger);
  }
};

// Builds the whole record from compiled-in constants and the given table.
Result<ApplicationPackage> build_package(const EmbeddedFileTable& embedded_files);

}  // namespace yarelo::package
