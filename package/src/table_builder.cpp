#include "yarelo/package/table_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "yarelo/package/siphash.h"

namespace yarelo::package {
namespace fs = std::filesystem;
namespace {

constexpr size_t kKeysPerBucket = 5;
constexpr int kMaxKeyAttempts = 256;

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

uint64_t slot_of(const TableHashes& h, const Displacement& d, size_t n) {
  return (uint64_t{d.d1} * h.f1 + d.d2 + h.f2) % n;
}

bool try_layout(const std::vector<std::string>& keys, uint64_t key, ChdLayout& out) {
  const size_t n = keys.size();
  const size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<TableHashes> hashes(n);
  std::vector<std::vector<size_t>> buckets(bucket_count);
  for (size_t i = 0; i < n; ++i) {
    hashes[i] = table_hashes(key, keys[i]);
    buckets[hashes[i].g % bucket_count].push_back(i);
  }
  std::vector<size_t> bucket_order(bucket_count);
  for (size_t b = 0; b < bucket_count; ++b) bucket_order[b] = b;
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr size_t kFree = SIZE_MAX;
  std::vector<size_t> slots(n, kFree);
  std::vector<uint64_t> tried(n, 0);  // generation marks of the slots taken by the current try
  uint64_t generation = 0;
  std::vector<Displacement> displacements(bucket_count, Displacement{0, 0});
  std::vector<uint64_t> taken;
  for (const size_t b : bucket_order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        taken.clear();
        bool fits = true;
        for (const size_t k : members) {
          const uint64_t s = slot_of(hashes[k], {d1, d2}, n);
          if (slots[s] != kFree || tried[s] == generation) {
            fits = false;
            break;
          }
          tried[s] = generation;
          taken.push_back(s);
        }
        if (!fits) continue;
        for (size_t i = 0; i < members.size(); ++i) slots[taken[i]] = members[i];
        displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  out.key = key;
  out.displacements = std::move(displacements);
  out.order = std::move(slots);
  return true;
}

void append_literal(std::string& out, std::string_view bytes) {
  static constexpr size_t kLine = 100;
  out += "    \"";
  size_t column = 0;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
      ++column;
    } else {
      out += '\\';
      out += static_cast<char>('0' + ((u >> 6) & 7));
      out += static_cast<char>('0' + ((u >> 3) & 7));
      out += static_cast<char>('0' + (u & 7));
      column += 4;
    }
    if (column >= kLine) {
      out += "\"\n    \"";
      column = 0;
    }
  }
  out += "\"";
}

}  // namespace

Result<std::vector<SourceFile>> read_front_end(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Error{"the front-end folder " + dir.string() + " does not exist"};
  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) return Error{"cannot list " + dir.string() + ": " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) return Error{"cannot list " + dir.string() + ": " + ec.message()};
    const bool regular = it->is_regular_file(ec);
    // A file whose status cannot be read must not go missing from the table unnoticed.
    if (ec) return Error{"cannot read " + it->path().string() + ": " + ec.message()};
    if (!regular) continue;
    const fs::path rel = it->path().lexically_relative(dir);
    std::string key;
    for (const auto& part : rel) {
      key += '/';
      key += part.string();
    }
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) return Error{"cannot read " + it->path().string()};
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error{"cannot read " + it->path().string()};
    files.push_back({std::move(key), std::move(content)});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

Result<std::string> compress_brotli(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  if (out.empty()) out.resize(16);
  size_t size = out.size();
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return Error{"brotli compression failed"};
  out.resize(size);
  return out;
}

Result<ChdLayout> build_chd(const std::vector<std::string>& keys, uint64_t seed) {
  if (keys.empty()) return Error{"a table needs at least one key"};
  if (keys.size() > UINT32_MAX) return Error{"too many keys"};
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) return Error{"duplicate keys"};
  uint64_t state = seed;
  ChdLayout layout;
  for (int attempt = 0; attempt < kMaxKeyAttempts; ++attempt)
    if (try_layout(keys, splitmix64(state), layout)) return layout;
  return Error{"no perfect-hash layout found"};
}

bool OwnedTable::replace_stream(std::string_view path, std::string stream) {
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (paths_[i] == path) {
      streams_[i] = std::move(stream);
      refresh();
      return true;
    }
  }
  return false;
}

void OwnedTable::refresh() {
  entries_.resize(paths_.size());
  for (size_t i = 0; i < paths_.size(); ++i) entries_[i] = {paths_[i], streams_[i], sizes_[i]};
  view_.displacements = displacements_;
  view_.entries = entries_;
}

Result<OwnedTable> build_table(std::vector<TableItem> items) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(item.path);
  Result<ChdLayout> layout = build_chd(keys);
  if (!layout) return layout.error();
  OwnedTable table;
  table.view_.key = layout.value().key;
  table.displacements_ = std::move(layout.value().displacements);
  for (const size_t k : layout.value().order) {
    table.paths_.push_back(std::move(items[k].path));
    table.streams_.push_back(std::move(items[k].stream));
    table.sizes_.push_back(items[k].size);
  }
  table.refresh();
  return table;
}

Result<OwnedTable> build_table_from_folder(const fs::path& dir) {
  Result<std::vector<SourceFile>> files = read_front_end(dir);
  if (!files) return files.error();
  std::vector<TableItem> items;
  for (auto& file : files.value()) {
    Result<std::string> stream = compress_brotli(file.content);
    if (!stream) return Error{stream.error().message + " for " + file.path};
    items.push_back({std::move(file.path), std::move(stream.value()), file.content.size()});
  }
  return build_table(std::move(items));
}

std::string write_table_source(const EmbeddedFileTable& table) {
  std::string out;
  out += "// Generated from the built page by yarelo-embed-generator; do not edit.\n";
  out += "#include \"yarelo/package/embedded_files.h\"\n\n";
  out += "namespace yarelo::package {\nnamespace {\n\n";
  out += "using namespace std::string_view_literals;\n\n";
  for (size_t i = 0; i < table.entries.size(); ++i) {
    out += "// " + std::to_string(table.entries[i].data.size()) + " bytes\n";
    out += "constexpr std::string_view kStream" + std::to_string(i) + " =\n";
    append_literal(out, table.entries[i].data);
    out += "sv;\n\n";
  }
  out += "constexpr EmbeddedFile kEntries[] = {\n";
  for (size_t i = 0; i < table.entries.size(); ++i) {
    out += "    {";
    std::string path;
    append_literal(path, table.entries[i].path);
    out += path.substr(4) + "sv, kStream" + std::to_string(i) + ", " + std::to_string(table.entries[i].size) +
           "u},\n";
  }
  out += "};\n\nconstexpr Displacement kDisplacements[] = {\n";
  for (const auto& d : table.displacements)
    out += "    {" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u},\n";
  std::ostringstream key;
  key << "0x" << std::hex << table.key << "ULL";
  out += "};\n\nconstexpr EmbeddedFileTable kTable{" + key.str() + ", kDisplacements, kEntries};\n\n";
  out += "}  // namespace\n\nconst EmbeddedFileTable& embedded_file_table() { return kTable; }\n\n";
  out += "}  // namespace yarelo::package\n";
  return out;
}

}  // namespace yarelo::package
