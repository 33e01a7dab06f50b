#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "scoped_env.h"
#include "test_support.h"
#include "yarelo/package/config.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::package {
namespace {

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = build_package(embedded_file_table());
    ASSERT_TRUE(built.ok()) << built.error().message;
    package = std::make_unique<ApplicationPackage>(std::move(built.value()));
  }
  std::unique_ptr<ApplicationPackage> package;
};

TEST_F(Package, Identity) {
  const AppConfiguration& c = package->configuration;
  EXPECT_EQ(c.product_name, "Yarelo TV Player");
  EXPECT_EQ(c.version, "1.8.4");
  EXPECT_EQ(c.identifier, "com.quorvane.yarelotv");
  EXPECT_TRUE(c.inject_global_api);
  EXPECT_EQ(c.frontend_dist, "../dist");
  EXPECT_EQ(c.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_TRUE(c.service_settings.empty());
  EXPECT_EQ(c.dev_url.scheme, "http");
  EXPECT_EQ(c.dev_url.host, "localhost");
  EXPECT_EQ(c.dev_url.port, 5173);
  EXPECT_EQ(c.dev_url.path, "/");
}

TEST_F(Package, SecuritySettingsAreAllOff) {
  const SecuritySettings& s = package->configuration.security;
  EXPECT_FALSE(s.content_security_policy.has_value());
  EXPECT_FALSE(s.dev_content_security_policy.has_value());
  EXPECT_FALSE(s.isolation);
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_FALSE(s.dangerous_disable_asset_csp_modification);
  EXPECT_FALSE(s.asset_protocol);
}

TEST_F(Package, TheOneWindow) {
  ASSERT_EQ(package->configuration.windows.size(), 1u);
  const WindowSettings& w = package->configuration.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_TRUE(w.create_at_start);
  EXPECT_EQ(w.title, "Yarelo TV Player v1.8.4");
  EXPECT_EQ(w.width, 1000);
  EXPECT_EQ(w.height, 850);
  EXPECT_FALSE(w.x || w.y);
  EXPECT_FALSE(w.center);
  EXPECT_FALSE(w.min_width || w.min_height || w.max_width || w.max_height);
  EXPECT_FALSE(w.prevent_overflow.has_value());
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized);
  EXPECT_TRUE(w.focus && w.focusable && w.visible && w.decorations && w.shadow);
  EXPECT_FALSE(w.transparent || w.always_on_top || w.always_on_bottom || w.visible_on_all_workspaces);
  EXPECT_FALSE(w.content_protected || w.skip_taskbar);
  EXPECT_EQ(w.drag_drop, DragDrop::TakenByShell);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_FALSE(w.incognito);
  EXPECT_FALSE(w.zoom_hotkeys || w.browser_extensions || w.javascript_disabled);
  EXPECT_FALSE(w.devtools.has_value());
  EXPECT_FALSE(w.user_agent || w.proxy_url || w.additional_browser_args);
  EXPECT_FALSE(w.data_directory || w.data_store_identifier);
  EXPECT_FALSE(w.background_color || w.theme || w.background_throttling);
  EXPECT_FALSE(w.parent || w.window_class_name || w.tabbing_identifier);
  EXPECT_FALSE(w.window_effects || w.title_bar_style);
}

TEST_F(Package, Details) {
  const PackageDetails& d = package->details;
  EXPECT_EQ(d.name, "Yarelo TV Player");
  EXPECT_EQ(d.version, (SemVer{1, 8, 4, "", ""}));
  EXPECT_EQ(d.authors, std::vector<std::string>{"you"});
  EXPECT_FALSE(d.description.empty());
  EXPECT_EQ(d.package_name, "yarelo-tv-player");
}

TEST_F(Package, RecordHoldsIconPermissionsTableAndScripts) {
  ASSERT_NE(package->default_window_icon, nullptr);
  EXPECT_EQ(package->default_window_icon->size(), 4096u);
  const std::string raw = testing::read_file(std::string(YARELO_SOURCE_DIR) + "/icons/icon-32.rgba");
  EXPECT_EQ(std::string(package->default_window_icon->begin(), package->default_window_icon->end()), raw);
  EXPECT_EQ(package->embedded_files, &embedded_file_table());
  EXPECT_TRUE(is_command_allowed(package->permissions, "dialog|open", "main", kPrivateOrigin));
  EXPECT_FALSE(file_scope_allows(package->permissions, "/"));
  std::vector<std::string_view> names;
  for (const auto& s : package->global_api_scripts) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"global-api", "dialog", "fs", "log", "process"}));
  EXPECT_EQ(package->serve("/").content_type, "text/html");
  EXPECT_TRUE(package->find_file("/index.html").has_value());
}

// The program reads no option, variable or file of its own: a build in another environment and
// folder gives the same record, and its file scope starts empty whatever an earlier run allowed.
TEST_F(Package, SameOnEveryBuild) {
  ASSERT_TRUE(allow_in_file_scope(package->permissions, "/", true).ok());
  testing::TempDir elsewhere;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  std::optional<Result<ApplicationPackage>> again;
  {
    const std::string home = elsewhere.path().string();
    yarelo::testing::ScopedEnv vars[] = {
        {"HOME", home},           {"XDG_DATA_HOME", home}, {"XDG_CONFIG_HOME", home},
        {"TZ", "Asia/Kathmandu"}, {"LANG", "pt_BR.UTF-8"}, {"LC_ALL", "pt_BR.UTF-8"},
    };
    again.emplace(build_package(embedded_file_table()));
  }
  std::filesystem::current_path(was);
  ASSERT_TRUE(again->ok()) << again->error().message;
  const ApplicationPackage& other = again->value();
  EXPECT_EQ(other.configuration, package->configuration);
  EXPECT_EQ(other.details, package->details);
  EXPECT_EQ(other.default_window_icon, package->default_window_icon);
  EXPECT_EQ(other.embedded_files, package->embedded_files);
  EXPECT_EQ(other.global_api_scripts, package->global_api_scripts);
  EXPECT_EQ(other.permissions.allowed, package->permissions.allowed);
  EXPECT_EQ(other.permissions.denied, package->permissions.denied);
  EXPECT_TRUE(file_scope_allows(package->permissions, "/etc/hostname"));
  EXPECT_FALSE(file_scope_allows(other.permissions, "/etc/hostname"));
}

TEST(SemVerParse, AcceptsAndRefuses) {
  auto v = SemVer::parse("1.8.4");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value(), (SemVer{1, 8, 4, "", ""}));
  auto pre = SemVer::parse("2.0.0-rc.1+build.5");
  ASSERT_TRUE(pre.ok());
  EXPECT_EQ(pre.value().pre_release, "rc.1");
  EXPECT_EQ(pre.value().build, "build.5");
  for (const char* bad : {"", "1.8", "1.8.4.0", "01.8.4", "1..4", "1.8.x", "1.8.4-", "v1.8.4", "1.8.4+"})
    EXPECT_FALSE(SemVer::parse(bad).ok()) << bad;
}

TEST(UrlParse, AcceptsAndRefuses) {
  auto u = Url::parse("http://localhost:5173/");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.value().port, 5173);
  for (const char* bad :
       {"", "localhost:5173", "http://", "http://:80/", "http://h:0/", "http://h:70000/", "ht tp://h/"})
    EXPECT_FALSE(Url::parse(bad).ok()) << bad;
}

}  // namespace
}  // namespace yarelo::package
