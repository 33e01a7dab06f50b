/*
 * Checks the embedded file table from two sides. The table compiled into the program must hold
 * every file of the built page, decode each one exactly and find no other path. Tables built at
 * test time with build_table, build_chd and build_table_from_folder must place keys by the
 * displacement rule and refuse empty or duplicate key sets. read_front_end turns a folder into
 * slash-rooted keys. Stored streams decode whatever size is recorded for them. The generator
 * program writes a table source for a folder but refuses a folder without an index page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "test_support.h"
#include "yarelo/package/embedded_files.h"
#include "yarelo/package/siphash.h"
#include "yarelo/package/table_builder.h"

namespace yarelo::package {
namespace {

using testing::as_text;
using testing::TempDir;

// read_front_end reads the dist folder afresh, so equal counts and matching decoded bodies show
// that nothing was added, lost or altered in the compiled table.
TEST(EmbeddedTable, HoldsEveryFileOfTheBuiltPageDecodedExactly) {
  auto files = read_front_end(YARELO_DIST_DIR);
  ASSERT_TRUE(files.ok()) << files.error().message;
  const EmbeddedFileTable& table = embedded_file_table();
  ASSERT_EQ(table.entries.size(), files.value().size());
  for (const auto& file : files.value()) {
    auto body = find_embedded_file(table, file.path);
    ASSERT_TRUE(body.has_value()) << file.path;
    EXPECT_EQ(as_text(*body), file.content) << file.path;
  }
  ASSERT_NE(lookup_embedded_file(table, "/index.html"), nullptr);
}

TEST(EmbeddedTable, FindsNoAbsentPath) {
  const EmbeddedFileTable& table = embedded_file_table();
  std::set<std::string> keys;
  for (const auto& e : table.entries) keys.insert(std::string(e.path));
  // The fixed probes cover case, a missing leading slash, doubled or dotted slashes, folder names,
  // and a trailing NUL kept by the explicit length 12.
  std::vector<std::string> probes = {"",
                                     "/",
                                     "index.html",
                                     "/INDEX.HTML",
                                     "/index.htm",
                                     "/index.html ",
                                     "//index.html",
                                     "/./index.html",
                                     "/assets",
                                     "/assets/",
                                     "/nope",
                                     std::string("/index.html\0", 12)};
  // For every real key, three near misses are tried: one with an extra character, one with its
  // last character dropped, and one with a doubled leading slash.
  for (const auto& key : keys) {
    probes.push_back(key + "x");
    probes.push_back(key.substr(0, key.size() - 1));
    probes.push_back("/" + key);
  }
  for (const auto& probe : probes) {
    // A near miss can coincide with another real key, so those probes are skipped.
    if (keys.count(probe)) continue;
    EXPECT_EQ(lookup_embedded_file(table, probe), nullptr) << probe;
    EXPECT_FALSE(find_embedded_file(table, probe).has_value()) << probe;
  }
}

TEST(EmbeddedTable, StreamsAreBrotliWithATwentyTwoBitWindow) {
  // A stream header of 1, then 3 bits n = WBITS - 17: 22 gives the low nibble 0b1011.
  for (const auto& e : embedded_file_table().entries) {
    ASSERT_FALSE(e.data.empty()) << e.path;
    EXPECT_EQ(static_cast<uint8_t>(e.data[0]) & 0x0F, 0x0B) << e.path;
  }
}

TEST(PerfectHash, ThousandsOfKeysAllFoundAndNoOthers) {
  std::vector<TableItem> items;
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; ++i) {
    // Multiples of 7919 keep the names distinct. Values of i divisible by 3 give .css, so 1667 of
    // the 5000 keys end in .css.
    std::string key = "/assets/chunk-" + std::to_string(i * 7919) + (i % 3 ? ".js" : ".css");
    keys.push_back(key);
    items.push_back({key, "stream of " + key});
  }
  auto table = build_table(items);
  ASSERT_TRUE(table.ok()) << table.error().message;
  const EmbeddedFileTable& view = table.value().view();
  ASSERT_EQ(view.entries.size(), keys.size());
  // There is one displacement per five keys, rounded up: 5000 keys give 1000, and 5001 would give
  // 1001.
  EXPECT_EQ(view.displacements.size(), (keys.size() + 4) / 5);
  for (const auto& key : keys) {
    const EmbeddedFile* e = lookup_embedded_file(view, key);
    ASSERT_NE(e, nullptr) << key;
    EXPECT_EQ(e->data, "stream of " + key);
  }
  // i*7919+1 leaves remainder 1 when divided by 7919, so it is never one of the stored numbers and
  // every such key must miss.
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(lookup_embedded_file(view, "/assets/chunk-" + std::to_string(i * 7919 + 1) + ".js"), nullptr);
    EXPECT_EQ(lookup_embedded_file(view, "/other/" + std::to_string(i)), nullptr);
  }
}

TEST(PerfectHash, SlotsFollowTheDisplacementRule) {
  std::vector<std::string> keys = {"/index.html", "/logo.png", "/.htaccess", "/proxy.php", "/a/b.css"};
  auto layout = build_chd(keys);
  ASSERT_TRUE(layout.ok());
  const auto& l = layout.value();
  std::set<size_t> slots;
  // For the key in each slot, table_hashes with the layout's l.key gives a bucket hash g and two
  // hashes f1 and f2. The bucket's displacement pair must send the key to exactly that slot by
  // (d1*f1 + d2 + f2) mod n, with the product taken in 64 bits. Collecting the distinct order
  // values shows that order is a permutation of the key indexes.
  for (size_t slot = 0; slot < l.order.size(); ++slot) {
    const std::string& key = keys[l.order[slot]];
    const TableHashes h = table_hashes(l.key, key);
    const Displacement d = l.displacements[h.g % l.displacements.size()];
    EXPECT_EQ((uint64_t{d.d1} * h.f1 + d.d2 + h.f2) % keys.size(), slot) << key;
    slots.insert(l.order[slot]);
  }
  EXPECT_EQ(slots.size(), keys.size());
}

TEST(PerfectHash, RefusesDuplicateAndEmptyKeySets) {
  // An empty key set and one with a repeated key are both refused.
  EXPECT_FALSE(build_chd({}).ok());
  EXPECT_FALSE(build_chd({"/a", "/b", "/a"}).ok());
}

// The layout depends only on the keys: two builds choose the same hash key and the same slot
// order, so a generated table comes out the same each time.
TEST(PerfectHash, SameKeysGiveTheSameLayout) {
  std::vector<std::string> keys = {"/index.html", "/logo.png", "/assets/x.js"};
  auto a = build_chd(keys), b = build_chd(keys);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value().key, b.value().key);
  EXPECT_EQ(a.value().order, b.value().order);
}

// Keys are rooted at "/" with "/" separators, dot files and dot folders are included, and the
// paths come back in the order shown.
TEST(FrontEndFolder, ReadsDotFilesAndNestedFoldersWithSlashKeys) {
  TempDir dir;
  dir.write("index.html", "<!doctype html><p>x</p>");
  dir.write(".htaccess", "RewriteEngine On\n");
  dir.write("assets/deep/.hidden/file.txt", "t");
  auto files = read_front_end(dir.path());
  ASSERT_TRUE(files.ok());
  std::vector<std::string> paths;
  for (const auto& f : files.value()) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/.htaccess", "/assets/deep/.hidden/file.txt", "/index.html"}));
}

// Noise from an xorshift generator does not compress, so its stream is larger than the file, yet
// it is still stored and decoded back. An empty file is present in the table and decodes to an
// empty body rather than being missing.
TEST(FrontEndFolder, EmptyAndIncompressibleFilesAreStoredAsStreams) {
  TempDir dir;
  dir.write("index.html", "<html></html>");
  dir.write("empty", "");
  std::string noise(3000, '\0');
  uint64_t x = 88172645463325252ULL;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  dir.write("noise.bin", noise);
  auto table = build_table_from_folder(dir.path());
  ASSERT_TRUE(table.ok());
  const EmbeddedFile* stored = lookup_embedded_file(table.value().view(), "/noise.bin");
  ASSERT_NE(stored, nullptr);
  EXPECT_GT(stored->data.size(), noise.size());  // larger than the file, stored all the same
  EXPECT_EQ(as_text(*find_embedded_file(table.value().view(), "/noise.bin")), noise);
  auto empty = find_embedded_file(table.value().view(), "/empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// The third item field is a size hint for the decoder's buffer. For every hint from 0 to SIZE_MAX,
// the body still decodes to the full 20000 bytes.
TEST(Decoding, RecordedSizeIsOnlyARoomHint) {
  const std::string content(20000, 'y');
  auto stream = compress_brotli(content);
  ASSERT_TRUE(stream.ok());
  for (const size_t hint : {size_t{0}, size_t{1}, content.size(), content.size() * 10, SIZE_MAX}) {
    auto table = build_table({{"/index.html", stream.value(), hint}});
    ASSERT_TRUE(table.ok());
    auto body = find_embedded_file(table.value().view(), "/index.html");
    ASSERT_TRUE(body.has_value()) << hint;
    EXPECT_EQ(as_text(*body), content) << hint;
  }
}

// The generator runs through the shell with single-quoted arguments. Its output source must define
// embedded_file_table() and hold string_view literals for both the SVG and the dot file.
TEST(Generator, WritesTableSourceForAFolderAndRefusesOneWithoutPage) {
  TempDir dir, out;
  dir.write("index.html", "<!doctype html>");
  dir.write("favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  dir.write(".htaccess", "Options -Indexes\n");
  const auto source = out.path() / "table.cpp";
  const std::string run =
      std::string("'") + YARELO_GENERATOR + "' '" + dir.path().string() + "' '" + source.string() + "'";
  ASSERT_EQ(std::system(run.c_str()), 0);
  const std::string text = testing::read_file(source);
  EXPECT_NE(text.find("embedded_file_table()"), std::string::npos);
  EXPECT_NE(text.find("\"/favicon.svg\"sv"), std::string::npos);
  EXPECT_NE(text.find("\"/.htaccess\"sv"), std::string::npos);

  // A folder with no index.html makes the generator exit non-zero without writing its output file.
  // Its error text is sent to /dev/null.
  TempDir no_page;
  no_page.write("logo.png", "x");
  const std::string refused = std::string("'") + YARELO_GENERATOR + "' '" + no_page.path().string() + "' '" +
                              (out.path() / "other.cpp").string() + "' 2>/dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "other.cpp"));
}

}  // namespace
}  // namespace yarelo::package
