// Reads the compiled Windows resources back (the .res that windres makes from the resource script).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

#include "test_support.h"
#include "yarelo/package/config.h"

#include <zlib.h>

namespace yarelo::package {
namespace {

// Resource type numbers as the .res entries store them, per the Windows resource-type numbering;
// the names say which is which.
constexpr uint16_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;

// Little-endian reads used for the .res and version data. u32 joins two u16 reads, low half first.
uint16_t u16(const std::string& b, size_t o) {
  return static_cast<uint16_t>(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t o) {
  return u16(b, o) | uint32_t{u16(b, o + 2)} << 16;
}
// Big-endian read for the width, height and chunk lengths, which PNG stores most significant byte
// first.
uint32_t be32(const std::string& b, size_t o) {
  return uint32_t{uint8_t(b[o])} << 24 | uint32_t{uint8_t(b[o + 1])} << 16 |
         uint32_t{uint8_t(b[o + 2])} << 8 | uint8_t(b[o + 3]);
}
// Rounds up to the next multiple of four, the alignment of .res headers and version blocks: 13
// becomes 16, and 16 stays 16.
size_t align4(size_t o) {
  return (o + 3) & ~size_t{3};
}

// A resource type or name: a number, or a UTF-16 text (kept as ASCII here).
struct Id {
  std::optional<uint16_t> number;
  std::string text;
};

// A 0xFFFF marker means a number follows in the next two bytes, four bytes in all. Otherwise the
// id is NUL-terminated UTF-16 whose code units are narrowed to one char each. Either way, o is
// left just past the id.
Id read_id(const std::string& b, size_t& o) {
  Id id;
  if (u16(b, o) == 0xFFFF) {
    id.number = u16(b, o + 2);
    o += 4;
    return id;
  }
  while (u16(b, o) != 0) {
    id.text += static_cast<char>(u16(b, o));
    o += 2;
  }
  o += 2;
  return id;
}

struct Resource {
  uint16_t type;
  uint16_t name;
  uint16_t language;
  std::string data;
};

// Each .res entry starts with its data size and header size, then the type and name ids and
// padding to four bytes. Fixed fields follow, with the language six bytes in. The data follows the
// header, and the next entry starts at the next four-byte boundary. The loop needs 32 bytes, the
// header size with two numeric ids. Entries with no data, or with a text type or name, are
// dropped.
std::vector<Resource> read_res(const std::string& b) {
  std::vector<Resource> out;
  size_t o = 0;
  while (o + 32 <= b.size()) {
    const uint32_t data_size = u32(b, o), header_size = u32(b, o + 4);
    size_t p = o + 8;
    const Id type = read_id(b, p), name = read_id(b, p);
    p = align4(p);
    const uint16_t language = u16(b, p + 6);
    if (data_size && type.number && name.number)
      out.push_back({*type.number, *name.number, language, b.substr(o + header_size, data_size)});
    o = align4(o + header_size + data_size);
  }
  return out;
}

// One block of a version resource: key, value and children.
struct Block {
  std::string key;
  std::string value;  // raw bytes
  uint16_t type = 0;
  std::vector<Block> children;

  // Returns the first child with this key, or null when none has it.
  const Block* child(const std::string& k) const {
    for (const auto& c : children)
      if (c.key == k) return &c;
    return nullptr;
  }
  std::string text() const {
    std::string t;
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
      const uint16_t c = u16(value, i);
      if (c == 0) break;
      t += static_cast<char>(c);
    }
    return t;
  }
};

// A version block holds its total length, value length and a type word, then a NUL-terminated
// UTF-16 key, padding, the value, padding and child blocks until the length runs out. For text
// values (type 1), the value length counts UTF-16 units, so a length of 6 takes 12 bytes.
Block read_block(const std::string& b, size_t o) {
  Block block;
  const uint16_t length = u16(b, o), value_length = u16(b, o + 2);
  block.type = u16(b, o + 4);
  size_t p = o + 6;
  while (u16(b, p) != 0) {
    block.key += static_cast<char>(u16(b, p));
    p += 2;
  }
  p = align4(p + 2);
  const size_t value_bytes = block.type == 1 ? value_length * 2u : value_length;
  block.value = b.substr(p, value_bytes);
  p = align4(p + value_bytes);
  // Children are read recursively. Each child's own length, read again here, moves p to the next
  // sibling's four-byte boundary.
  while (p < o + length) {
    Block c = read_block(b, p);
    const size_t child_length = u16(b, p);
    block.children.push_back(std::move(c));
    p = align4(p + child_length);
  }
  return block;
}

class WindowsResources : public ::testing::Test {
 protected:
  // The resource file path comes from the build. When it is empty, every test of this fixture is
  // skipped rather than failed.
  void SetUp() override {
    const std::string res_file = YARELO_RES_FILE;
    if (res_file.empty()) GTEST_SKIP() << "windres is not installed; the resources were not compiled";
    const std::string bytes = testing::read_file(res_file);
    ASSERT_FALSE(bytes.empty()) << res_file;
    for (auto& r : read_res(bytes)) resources.push_back(std::move(r));
  }
  // Returns the first entry with this type and numeric name, or null.
  const Resource* find(uint16_t type, uint16_t name) const {
    for (const auto& r : resources)
      if (r.type == type && r.name == name) return &r;
    return nullptr;
  }
  std::vector<Resource> resources;
};

TEST_F(WindowsResources, AllInEnglishUnitedStates) {
  ASSERT_FALSE(resources.empty());
  for (const auto& r : resources) EXPECT_EQ(r.language, 1033) << "type " << r.type << " name " << r.name;
  EXPECT_EQ(resources.size(), 1u + 1u + 6u + 1u);  // version, group, six icons, manifest
}

// The root value is the 52-byte fixed file information. Its version fields pack two 16-bit parts
// per 32-bit word, high part first, which is how 1.8 and .4.0 are encoded.
TEST_F(WindowsResources, VersionBlock) {
  const Resource* v = find(kVersion, 1);
  ASSERT_NE(v, nullptr);
  const Block root = read_block(v->data, 0);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  ASSERT_EQ(root.value.size(), 52u);
  const std::string& f = root.value;
  EXPECT_EQ(u32(f, 0), 0xFEEF04BDu);
  EXPECT_EQ(u32(f, 8), (1u << 16) | 8u);   // file version 1.8
  EXPECT_EQ(u32(f, 12), 4u << 16);         // .4.0
  EXPECT_EQ(u32(f, 16), (1u << 16) | 8u);  // product version
  EXPECT_EQ(u32(f, 20), 4u << 16);
  EXPECT_EQ(u32(f, 24), 0x3Fu);        // flags mask
  EXPECT_EQ(u32(f, 28), 0u);           // flags
  EXPECT_EQ(u32(f, 32), 0x00040004u);  // 32-bit Windows on NT
  EXPECT_EQ(u32(f, 36), 1u);           // application
  EXPECT_EQ(u32(f, 40), 0u);
  EXPECT_EQ(u32(f, 44), 0u);  // date
  EXPECT_EQ(u32(f, 48), 0u);

  // The string table's key joins the language and code page that the Translation pair below
  // repeats, so the two checks must change together.
  const Block* strings = root.child("StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  const Block& table = strings->children[0];
  EXPECT_EQ(table.key, "000004b0");
  std::map<std::string, std::string> values;
  for (const auto& s : table.children) values[s.key] = s.text();
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"FileDescription", "Yarelo TV Player"},
                                                        {"FileVersion", "0.1.0"},
                                                        {"ProductName", "Yarelo TV Player"},
                                                        {"ProductVersion", "0.1.0"}}));

  const Block* vars = root.child("VarFileInfo");
  ASSERT_NE(vars, nullptr);
  const Block* translation = vars->child("Translation");
  ASSERT_NE(translation, nullptr);
  ASSERT_EQ(translation->value.size(), 4u);
  EXPECT_EQ(u16(translation->value, 0), 0x0000);
  EXPECT_EQ(u16(translation->value, 2), 0x04B0);
}

// The group header is a zero word, type 1 and an image count, followed by 14-byte entries. A width
// or height byte of 0 stands for 256, so the sixth entry, at offset 76, reads 0 and counts as 256.
TEST_F(WindowsResources, IconGroupHoldsTheSixPngImagesInOrder) {
  const Resource* group = find(kGroupIcon, 32512);
  ASSERT_NE(group, nullptr);
  const std::string& g = group->data;
  EXPECT_EQ(u16(g, 0), 0);
  EXPECT_EQ(u16(g, 2), 1);
  ASSERT_EQ(u16(g, 4), 6);
  const std::string ico = testing::read_file(std::string(YARELO_SOURCE_DIR) + "/icons/icon.ico");
  ASSERT_EQ(u16(ico, 4), 6);
  const unsigned sizes[] = {32, 16, 24, 48, 64, 256};
  for (size_t i = 0; i < 6; ++i) {
    const size_t e = 6 + 14 * i;
    const unsigned width = uint8_t(g[e]) ? uint8_t(g[e]) : 256,
                   height = uint8_t(g[e + 1]) ? uint8_t(g[e + 1]) : 256;
    EXPECT_EQ(width, sizes[i]) << "entry " << i + 1;
    EXPECT_EQ(height, sizes[i]) << "entry " << i + 1;
    EXPECT_EQ(u16(g, e + 4), 1) << "planes";
    EXPECT_EQ(u16(g, e + 6), 32) << "bits per pixel";
    // Each entry's byte count must equal its icon resource's data size. Its id names that
    // resource, and the ids run 1 to 6 in entry order.
    const uint32_t bytes = u32(g, e + 8);
    const uint16_t id = u16(g, e + 12);
    EXPECT_EQ(id, i + 1);
    const Resource* icon = find(kIcon, id);
    ASSERT_NE(icon, nullptr) << "icon " << id;
    EXPECT_EQ(icon->data.size(), bytes);
    // Stored as PNG, 8-bit RGBA, the image of icon.ico's entry in the same place.
    const std::string& png = icon->data;
    // 33 bytes cover the 8-byte signature and the 25-byte IHDR chunk. Its width and height start
    // at offsets 16 and 20, followed by the bit depth and colour type.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(be32(png, 16), sizes[i]);
    EXPECT_EQ(be32(png, 20), sizes[i]);
    EXPECT_EQ(uint8_t(png[24]), 8);  // bit depth
    EXPECT_EQ(uint8_t(png[25]), 6);  // RGBA
    // icon.ico uses 16-byte directory entries after the same 6-byte header, with the image size at
    // +8 and its file offset at +12. The image cut from the file must equal the stored PNG byte
    // for byte.
    const size_t ico_entry = 6 + 16 * i;
    EXPECT_EQ(ico.substr(u32(ico, ico_entry + 12), u32(ico, ico_entry + 8)), png);
  }
}

// The manifest must hold exactly one dependency element with the listed attributes, and none of
// the listed elements. Counting catches a second dependency that the substring checks would miss.
TEST_F(WindowsResources, ManifestDeclaresOnlyTheCommonControlsDependency) {
  const Resource* m = find(kManifest, 1);
  ASSERT_NE(m, nullptr);
  const std::string& x = m->data;
  for (const char* part :
       {"<dependency>", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""})
    EXPECT_NE(x.find(part), std::string::npos) << part;
  for (const char* absent : {"requestedExecutionLevel", "dpiAware", "supportedOS", "trustInfo"})
    EXPECT_EQ(x.find(absent), std::string::npos) << absent;
  size_t count = 0;
  for (size_t at = x.find("<dependency>"); at != std::string::npos; at = x.find("<dependency>", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
}

// The default window icon is the group's first image, decoded: inflate the PNG and undo its filters.
std::string decode_rgba_png(const std::string& png) {
  // Each chunk is a length, a type, the data and a CRC, so each step skips 12 bytes plus the
  // length. The data of every IDAT chunk is joined, because the zlib stream may be split across
  // several.
  std::string idat;
  size_t o = 8;
  while (o + 12 <= png.size()) {
    const uint32_t length = be32(png, o);
    const std::string type = png.substr(o + 4, 4);
    if (type == "IDAT") idat += png.substr(o + 8, length);
    o += 12 + length;
  }
  const uint32_t w = be32(png, 16), h = be32(png, 20);
  // Inflated rows are one filter byte plus four bytes per pixel, so a 32-pixel-wide image has rows
  // of 129 bytes. This sizing assumes the 8-bit RGBA form that the icon-group test checks. A
  // failed inflate returns an empty string, which then fails the caller's size check.
  std::string raw((w * 4 + 1) * h, '\0');
  uLongf raw_size = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size, reinterpret_cast<const Bytef*>(idat.data()),
                 idat.size()) != Z_OK)
    return {};
  std::string out(w * h * 4, '\0');
  const size_t stride = w * 4;
  // Filters are undone in row order because each predictor reads bytes already decoded. a is the
  // same channel one pixel left, b the byte above and c the byte above-left, each 0 off the image
  // edge. Filter 0 and unknown filters add nothing, and sums wrap modulo 256 when cast back.
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t filter = uint8_t(raw[y * (stride + 1)]);
    for (size_t x = 0; x < stride; ++x) {
      const int a = x >= 4 ? uint8_t(out[y * stride + x - 4]) : 0;
      const int b = y ? uint8_t(out[(y - 1) * stride + x]) : 0;
      const int c = (x >= 4 && y) ? uint8_t(out[(y - 1) * stride + x - 4]) : 0;
      int pred = 0;
      switch (filter) {
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          // Paeth picks whichever of a, b and c is closest to a + b - c, preferring a and then b
          // on ties.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          break;
      }
      out[y * stride + x] = static_cast<char>(uint8_t(raw[y * (stride + 1) + 1 + x]) + pred);
    }
  }
  return out;
}

// default_window_icon must hold the first icon image's RGBA pixels exactly, and kWindowIconBytes
// must match that image's decoded size.
TEST_F(WindowsResources, DefaultWindowIconIsTheFirstImagePixelForPixel) {
  const Resource* first = find(kIcon, 1);
  ASSERT_NE(first, nullptr);
  const std::string pixels = decode_rgba_png(first->data);
  ASSERT_EQ(pixels.size(), kWindowIconBytes);
  const auto& icon = default_window_icon();
  EXPECT_EQ(std::string(icon.begin(), icon.end()), pixels);
}

}  // namespace
}  // namespace yarelo::package
