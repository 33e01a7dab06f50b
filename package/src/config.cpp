/*
 * Parses versions and addresses and assembles the application package record from compiled-in
 * constants. SemVer::parse splits off build metadata at the first '+', then a pre-release at the
 * first '-' of what remains, and requires exactly three dot-separated numbers. Url::parse splits
 * scheme, host, optional port and path. build_package fills the configuration, details and
 * permissions in that order and returns the first error it meets.
 */
#include "yarelo/package/config.h"

#include <charconv>

namespace yarelo::package {
namespace {

// "0" passes but "01" fails. The whole text must be consumed, so "7x" fails, and a value beyond
// uint64_t range fails through the error code of from_chars.
bool parse_number(std::string_view text, uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Accepts dot-separated, non-empty parts of ASCII letters, digits and '-': "rc.1" passes, while
// "rc..1" and "rc." fail on their empty part.
bool identifiers_valid(std::string_view text) {
  if (text.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    // When no dot is left, the length is npos and substr takes the rest of the text.
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return false;
    for (const char c : part)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
        return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

WindowSettings main_window() {
  WindowSettings w;
  w.label = kMainWindowLabel;
  w.url = "index.html";
  w.create_at_start = true;
  w.title = "Yarelo TV Player v1.8.4";
  w.width = 1000;
  w.height = 850;
  // Everything else keeps the values of WindowSettings' declaration, which are those of this window.
  return w;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // '+' is split off before '-' so that a dash inside build metadata stays there: "1.2.3-rc.1+b-7"
  // gives build "b-7", pre-release "rc.1" and core "1.2.3".
  if (const size_t plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!identifiers_valid(v.build)) return Error{"invalid build metadata in version " + std::string(text)};
    core = core.substr(0, plus);
  }
  if (const size_t dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(core.substr(dash + 1));
    if (!identifiers_valid(v.pre_release))
      return Error{"invalid pre-release in version " + std::string(text)};
    core = core.substr(0, dash);
  }
  const size_t a = core.find('.');
  // When there is no first dot, b is npos too, and the check below rejects the text. For "1.8.4",
  // a=1 and b=3, giving "1", "8" and "4"; a third dot is rejected.
  const size_t b = a == std::string_view::npos ? a : core.find('.', a + 1);
  if (b == std::string_view::npos || core.find('.', b + 1) != std::string_view::npos ||
      !parse_number(core.substr(0, a), v.major) || !parse_number(core.substr(a + 1, b - a - 1), v.minor) ||
      !parse_number(core.substr(b + 1), v.patch))
    return Error{"invalid version " + std::string(text)};
  return v;
}

Result<Url> Url::parse(std::string_view text) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return Error{"invalid address " + std::string(text)};
  Url url;
  url.scheme = std::string(text.substr(0, sep));
  for (const char c : url.scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return Error{"invalid scheme in " + std::string(text)};
  std::string_view rest = text.substr(sep + 3);
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // An address with no slash after the authority gets the path "/".
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    uint64_t port = 0;
    if (!parse_number(authority.substr(colon + 1), port) || port == 0 || port > 65535)
      return Error{"invalid port in " + std::string(text)};
    url.port = static_cast<uint16_t>(port);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return Error{"no host in " + std::string(text)};
  url.host = std::string(authority);
  return url;
}

Result<ApplicationPackage> build_package(const EmbeddedFileTable& embedded_files) {
  // 1. The configuration.
  AppConfiguration config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows = {main_window()};
  config.inject_global_api = true;
  config.security = SecuritySettings{};
  Result<Url> dev_url = Url::parse("http://localhost:5173/");
  if (!dev_url) return dev_url.error();
  config.dev_url = std::move(dev_url.value());
  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};

  // 2. The package details.
  PackageDetails details;
  details.name = std::string(kProductName);
  // The version is parsed from its own literal rather than from kVersion, so the two must be
  // changed together.
  Result<SemVer> version = SemVer::parse("1.8.4");
  if (!version) return version.error();
  details.version = version.value();
  details.authors = {"you"};
  details.description = "A desktop player for IPTV subscriptions";
  details.package_name = "yarelo-tv-player";

  // 3. The permission set.
  Result<PermissionSet> permissions = resolve_permission_set();
  if (!permissions) return permissions.error();

  // 4. The record.
  ApplicationPackage package;
  package.configuration = std::move(config);
  package.details = std::move(details);
  package.default_window_icon = &default_window_icon();
  package.permissions = std::move(permissions.value());
  package.embedded_files = &embedded_files;
  package.global_api_scripts = {{"global-api"}, {"dialog"}, {"fs"}, {"log"}, {"process"}};
  return package;
}

}  // namespace yarelo::package
