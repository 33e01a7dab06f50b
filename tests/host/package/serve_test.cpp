/*
 * Checks serve_private_origin against two kinds of table: the one compiled in from the built
 * page's dist folder, and ones built from a temporary folder with build_table_from_folder. A
 * request may carry scheme, host, query and fragment; its path is percent-decoded and looked up
 * exactly. A miss tries path.html, then path/index.html, then index.html, logging one debug line
 * under kServeLogTarget before each step. HTML bodies have invalid UTF-8 replaced, and paths with
 * encoded separators, dot segments or bad escapes end at the page. A table without an index page
 * answers 500 and logs an error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "yarelo/package/embedded_files.h"
#include "yarelo/package/table_builder.h"

namespace yarelo::package {
namespace {

namespace fs = std::filesystem;
using testing::as_text;
using testing::read_file;
using testing::RecordingLogger;
using testing::TempDir;

const fs::path kDist = YARELO_DIST_DIR;

// The three debug lines logged for a miss on p, in the order the fallbacks are tried. Callers
// index into them to check a chain that stops early.
std::vector<std::string> fallback_lines(const std::string& p) {
  return {"Asset `" + p + "` not found; fallback to " + p + ".html",
          "Asset `" + p + "` not found; fallback to " + p + "/index.html",
          "Asset `" + p + "` not found; fallback to index.html"};
}

// The one asset of dist/assets with this extension (the names carry a content hash).
fs::path asset_with_extension(const std::string& ext) {
  fs::path found;
  for (const auto& e : fs::directory_iterator(kDist / "assets"))
    if (e.path().extension() == ext) found = e.path();
  return found;
}

class ServeBuiltPage : public ::testing::Test {
 protected:
  // Serves against the compiled-in table and records every log line in log. The tests read log to
  // tell a direct hit from a fallback.
  OriginResponse serve(std::string_view request) {
    return serve_private_origin(embedded_file_table(), request, &log);
  }
  const std::string page = read_file(kDist / "index.html");
  RecordingLogger log;
};

// A bare or empty path, a query, a fragment and a full URL with scheme and host all reach the page
// directly, since nothing is logged.
TEST_F(ServeBuiltPage, RootAndEmptyPathGiveThePage) {
  for (const std::string_view request :
       {"/", "", "/index.html", "/index.html?x=1#top", "/?a=b", "yarelo://localhost/"}) {
    const OriginResponse r = serve(request);
    EXPECT_EQ(r.status, 200) << request;
    EXPECT_EQ(r.content_type, "text/html") << request;
    EXPECT_EQ(as_text(r.body), page) << request;
  }
  EXPECT_TRUE(log.records.empty());
}

// Body sizes equal the file sizes on disk, so the table hands back decoded files, not their
// compressed streams.
TEST_F(ServeBuiltPage, StylesheetAndScriptModuleDecodeToTheirFiles) {
  const fs::path css = asset_with_extension(".css"), js = asset_with_extension(".js");
  ASSERT_FALSE(css.empty());
  ASSERT_FALSE(js.empty());
  const OriginResponse style = serve("/assets/" + css.filename().string());
  EXPECT_EQ(style.content_type, "text/css");
  EXPECT_EQ(style.body.size(), fs::file_size(css));
  EXPECT_EQ(as_text(style.body), read_file(css));
  const OriginResponse script = serve("/assets/" + js.filename().string());
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(script.body.size(), fs::file_size(js));
  EXPECT_EQ(as_text(script.body), read_file(js));
  EXPECT_TRUE(log.records.empty());
}

TEST_F(ServeBuiltPage, LogoIsAPng) {
  ASSERT_TRUE(fs::exists(kDist / "logo.png"));
  // The query form and the scheme-and-host form reach the same file.
  for (const std::string_view request : {"/logo.png", "/logo.png?v=2", "yarelo://localhost/logo.png"}) {
    const OriginResponse r = serve(request);
    EXPECT_EQ(r.content_type, "image/png") << request;
    EXPECT_EQ(as_text(r.body), read_file(kDist / "logo.png")) << request;
  }
}

TEST_F(ServeBuiltPage, ShippedSvgImagesAreServedAsSvg) {
  for (const std::string name : {"favicon.svg", "icons.svg"}) {
    ASSERT_TRUE(fs::exists(kDist / name)) << name;
    const std::string file = read_file(kDist / name);
    EXPECT_NE(file.find("<svg"), std::string::npos) << name;
    const OriginResponse r = serve("/" + name);
    EXPECT_EQ(r.content_type, "image/svg+xml") << name;
    EXPECT_EQ(as_text(r.body), file) << name;
  }
  EXPECT_TRUE(log.records.empty());
}

// "/assets/" is a real folder and "/settings" a route with no file, yet both run the whole chain.
// The trailing slash does not appear in the logged path, so both match fallback_lines of the bare
// name. The log is cleared for each name so each check sees only its own three lines.
TEST_F(ServeBuiltPage, FoldersAndRoutesGiveThePageAfterThreeDebugLines) {
  for (const std::string name : {"assets", "settings"}) {
    log.records.clear();
    const OriginResponse r = serve("/" + name + (name == "assets" ? "/" : ""));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "text/html");
    EXPECT_EQ(as_text(r.body), page);
    EXPECT_EQ(log.messages(), fallback_lines(name));
    for (const auto& rec : log.records) {
      EXPECT_EQ(rec.level, LogLevel::Debug);
      EXPECT_EQ(rec.target, kServeLogTarget);
    }
  }
}

// "%2E" decodes to a dot, so the request asks for "/.htaccess". Both possible outcomes expect
// text/html.
TEST_F(ServeBuiltPage, EncodedDotFileIsServedByItsDecodedName) {
  const OriginResponse r = serve("/%2Ehtaccess");
  EXPECT_EQ(r.content_type, "text/html");
  // The page build ships the web-server file; until it does, the page answers.
  const std::string want = fs::exists(kDist / ".htaccess") ? read_file(kDist / ".htaccess") : page;
  EXPECT_EQ(as_text(r.body), want);
}

// None of these may reach a file by a second route or fail the request. The encoded slash would
// spell the stylesheet path if taken as a separator. Dot segments, NULs, a backslash, bad escapes
// and invalid UTF-8 all get the page, with status 200 and the page's type.
TEST_F(ServeBuiltPage, HostilePathsMatchNothingAndGetThePage) {
  const fs::path css = asset_with_extension(".css");
  for (const std::string& request : std::vector<std::string>{
           std::string("/assets%2F") + css.filename().string(), "/assets/..%2F..%2Fetc%2Fpasswd",
           "/../index.html", "/assets/../logo.png", "/./logo.png", "/logo.png%00", "/%00", "//logo.png",
           "/logo.png%2F", "/%2E%2E/logo.png", "/assets/%2e%2e/logo.png", "/logo%5Cpng", "/%FF%FE", "/%zz",
           "/\xC3\x28"}) {
    const OriginResponse r = serve(request);
    EXPECT_EQ(r.status, 200) << request;
    EXPECT_EQ(as_text(r.body), page) << request;
    EXPECT_EQ(r.content_type, "text/html") << request;
  }
}

// A decoded newline, carriage return and tab are written as \x escapes with two lowercase hex
// digits, so one record stays one line. Only the first of the three lines is compared.
TEST_F(ServeBuiltPage, LogLinesCarryNoRawControlCharacters) {
  serve("/a%0Ab%0D%09c");
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(log.records[0].message,
            "Asset `a\\x0ab\\x0d\\x09c` not found; fallback to a\\x0ab\\x0d\\x09c.html");
}

TEST_F(ServeBuiltPage, InvalidUtf8InTheRequestIsReplacedInTheLog) {
  // %E9 decodes to a lone byte that is not valid UTF-8, and it is logged as U+FFFD, the three
  // bytes EF BF BD.
  serve("/caf%E9");
  ASSERT_FALSE(log.records.empty());
  EXPECT_EQ(log.records[0].message, "Asset `caf\xEF\xBF\xBD` not found; fallback to caf\xEF\xBF\xBD.html");
}

// Tables made from a folder, for what the built page does not hold.
class ServeFolder : public ::testing::Test {
 protected:
  // The folder holds what the built page lacks: an SVG with an XML prolog, a dot file, a PHP file,
  // an HTML file without markup, a nested index, an HTML file with invalid UTF-8, and a PNG
  // header. The explicit length 16 keeps the NUL bytes of that header.
  void SetUp() override {
    dir.write("index.html", "<!DOCTYPE html><title>page</title>");
    dir.write("favicon.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    dir.write(".htaccess", "RewriteEngine On\n");
    dir.write("proxy.php", "<?php echo 1;");
    dir.write("about.html", "plain words, no markup");
    dir.write("docs/index.html", "<p>docs</p>");
    dir.write("broken.html", std::string("<p>caf\xE9 \xF0\x9F\x8E\xAC ok\xC0</p>"));
    dir.write("photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    auto built = build_table_from_folder(dir.path());
    ASSERT_TRUE(built.ok()) << built.error().message;
    table = std::move(built.value());
  }
  // Works like the built-page fixture, but serves from the folder's own table.
  OriginResponse serve(std::string_view request) { return serve_private_origin(table.view(), request, &log); }

  TempDir dir;
  OwnedTable table;
  RecordingLogger log;
};

TEST_F(ServeFolder, SvgIsAnSvgImage) {
  const OriginResponse r = serve("/favicon.svg");
  EXPECT_EQ(r.content_type, "image/svg+xml");
  EXPECT_EQ(as_text(r.body), read_file(dir.path() / "favicon.svg"));
}

// The dot file is reached through its encoded name. Both it and the PHP file come back unchanged,
// typed text/html, as direct hits with nothing logged.
TEST_F(ServeFolder, DotFileAndRelayScriptAreServedAsHtmlByTheirExtension) {
  const OriginResponse dot = serve("/%2Ehtaccess");
  EXPECT_EQ(as_text(dot.body), "RewriteEngine On\n");
  EXPECT_EQ(dot.content_type, "text/html");
  const OriginResponse php = serve("/proxy.php");
  EXPECT_EQ(as_text(php.body), "<?php echo 1;");
  EXPECT_EQ(php.content_type, "text/html");
  EXPECT_TRUE(log.records.empty());
}

TEST_F(ServeFolder, FallbacksInOrderAndTypeFromTheRequestedPath) {
  // "/about" finds "/about.html" after one line; its body is no markup and "about" has no
  // extension, so the type is the table's answer for no extension.
  OriginResponse r = serve("/about");
  EXPECT_EQ(as_text(r.body), "plain words, no markup");
  EXPECT_EQ(r.content_type, "application/octet-stream");
  EXPECT_EQ(log.messages(), std::vector<std::string>{fallback_lines("about")[0]});

  log.records.clear();
  // "/docs/" is not a file and neither is docs.html, so two lines are logged before
  // docs/index.html answers.
  r = serve("/docs/");
  EXPECT_EQ(as_text(r.body), "<p>docs</p>");
  EXPECT_EQ(r.content_type, "text/html");
  EXPECT_EQ(log.messages(), (std::vector<std::string>{fallback_lines("docs")[0], fallback_lines("docs")[1]}));
}

// The lone E9 and C0 bytes each become U+FFFD, while the valid four-byte sequence between them is
// kept.
TEST_F(ServeFolder, InvalidUtf8InAnHtmlBodyIsReplaced) {
  const OriginResponse r = serve("/broken.html");
  EXPECT_EQ(as_text(r.body), "<p>caf\xEF\xBF\xBD \xF0\x9F\x8E\xAC ok\xEF\xBF\xBD</p>");
  EXPECT_EQ(r.content_type, "text/html");
}

// A body that is not HTML is passed through untouched, NUL bytes included.
TEST_F(ServeFolder, NonHtmlBodiesAreLeftAsBytes) {
  const OriginResponse r = serve("/photo.png");
  EXPECT_EQ(as_text(r.body), read_file(dir.path() / "photo.png"));
  EXPECT_EQ(r.content_type, "image/png");
}

// Each damaged form replaces the stored stream: half of it, all 0xFF bytes, extra bytes after its
// end, and nothing at all. find_embedded_file then reports nothing for the path, so serving treats
// it as missing and logs the full three-line chain before the page answers.
TEST_F(ServeFolder, DamagedStreamIsServedAsNotFound) {
  const EmbeddedFile* svg = lookup_embedded_file(table.view(), "/favicon.svg");
  ASSERT_NE(svg, nullptr);
  const std::string good(svg->data);
  for (const std::string& damaged :
       std::vector<std::string>{good.substr(0, good.size() / 2), std::string(good.size(), '\xFF'),
                                good + "trailing", std::string()}) {
    ASSERT_TRUE(table.replace_stream("/favicon.svg", damaged));
    log.records.clear();
    EXPECT_FALSE(find_embedded_file(table.view(), "/favicon.svg").has_value());
    const OriginResponse r = serve("/favicon.svg");
    EXPECT_EQ(as_text(r.body), "<!DOCTYPE html><title>page</title>");
    EXPECT_EQ(log.messages(), fallback_lines("favicon.svg"));
    // The requested path decides: an .svg request stays image/svg+xml whatever body answered.
    EXPECT_EQ(r.content_type, "image/svg+xml");
  }
}

// The table holds only /a.txt, so a miss runs all three fallbacks and logs three lines. With no
// index.html to fall back to, the fourth record is the error and the answer is 500 with an empty
// body. The last call passes no logger.
TEST(ServeWithoutPage, AnswersFailedAndLogsAnError) {
  auto stream = compress_brotli("x");
  ASSERT_TRUE(stream.ok());
  auto table = build_table({{"/a.txt", stream.value()}});
  ASSERT_TRUE(table.ok());
  RecordingLogger log;
  const OriginResponse r = serve_private_origin(table.value().view(), "/missing", &log);
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.empty());
  ASSERT_EQ(log.records.size(), 4u);
  EXPECT_EQ(log.records.back().level, LogLevel::Error);
  // Without a logger nothing is written and the answer is the same.
  EXPECT_EQ(serve_private_origin(table.value().view(), "/a.txt").status, 200);
}

}  // namespace
}  // namespace yarelo::package
