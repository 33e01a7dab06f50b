#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/logger.h"

namespace yarelo::package {

// One file of the built page: its path below dist/ ("/assets/x.css") and the whole file as one
// brotli stream. `size` is the decoded length recorded at build time, so that decoding can take
// its room at once (fresh memory is what serving costs most); 0 when unknown.
struct EmbeddedFile {
  std::string_view path;
  std::string_view data;
  size_t size = 0;
};

struct Displacement {
  uint32_t d1;
  uint32_t d2;
};

// A perfect-hash table over the paths (compress-hash-displace, SipHash-1-3 keyed by `key`).
struct EmbeddedFileTable {
  uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const EmbeddedFile> entries;
};

// The table compiled into the executable from dist/.
const EmbeddedFileTable& embedded_file_table();

// The entry stored under exactly this path, or null.
const EmbeddedFile* lookup_embedded_file(const EmbeddedFileTable& table, std::string_view path);

// The decoded file under this path; nothing when absent or when its stream does not decode.
std::optional<std::vector<uint8_t>> find_embedded_file(const EmbeddedFileTable& table, std::string_view path);

// Decodes one brotli stream; nothing when it is damaged or truncated. The buffer starts with room
// for the larger of the stored size and `expected_size`, and grows as needed.
std::optional<std::vector<uint8_t>> decode_brotli(std::string_view stream, size_t expected_size = 0);

inline constexpr std::string_view kServeLogTarget = "yarelo::package::embedded_files";

struct OriginResponse {
  int status = 200;
  std::string content_type;
  std::vector<uint8_t> body;
};

// Answers one request of the web view to the private origin. `request` is the address after the
// origin ("/assets/x.js?v=1"); a full "yarelo://localhost/…" address is taken as well. `logger` may
// be null.
OriginResponse serve_private_origin(const EmbeddedFileTable& table, std::string_view request,
                                    Logger* logger = nullptr);

std::string content_type_for(std::string_view path, std::span<const uint8_t> body);

}  // namespace yarelo::package
