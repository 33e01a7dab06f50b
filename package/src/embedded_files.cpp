/*
 * Serves Brotli-compressed files from a compile-time table under the private origin. A request
 * loses its origin prefix, query, fragment and one trailing slash, is percent-decoded and checked
 * by decode_request_path, then is looked up in a perfect-hash table whose slot formula must match
 * the table builder's. A hit is decompressed by decode_brotli. A missing path falls back through
 * .html, /index.html and finally the root index.html, and content_type_for picks the type by
 * sniffing the bytes before falling back to the extension.
 */
#include "yarelo/package/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "support/log_text.h"
#include "support/utf8.h"
#include "yarelo/package/private_origin.h"
#include "yarelo/package/siphash.h"

namespace yarelo::package {
namespace {

// Input is fed to the decoder, and output drained from it, in pieces of this many bytes.
constexpr size_t kChunk = 4096;
// Caps the up-front reservation in decode_brotli, so an oversized size recorded in an entry cannot
// make it reserve more than 1 GiB (2^30 bytes).
constexpr size_t kMaxExpectedSize = size_t{1} << 30;

// Lets DecoderPtr destroy the Brotli decoder on every return path of decode_brotli.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// ASCII-only case folding: bytes outside A to Z, including UTF-8 bytes, are left as they are.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// --- request path --------------------------------------------------------------------------

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct DecodedPath {
  std::string text;
  // False when the path could name something other than a table key: an encoded separator, a NUL
  // or backslash, an empty, "." or ".." component. Such a path matches no entry.
  bool plain = true;
};

// Percent-decodes the path, strips its leading slash and marks it not plain when it could escape
// the key space. Example: "/a%2Fb" decodes to "a/b" with plain false, and an empty path becomes
// "index.html".
DecodedPath decode_request_path(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  bool plain = true;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // A '%' needs two following bytes that are both hex digits; otherwise, as in "%zz" or a
    // trailing "%4", it is kept as a literal byte.
    if (c == '%' && i + 2 < raw.size()) {
      const int h = hex_value(raw[i + 1]), l = hex_value(raw[i + 2]);
      if (h >= 0 && l >= 0) {
        const char decoded = static_cast<char>(h * 16 + l);
        // An encoded slash would let one component hide a separator, so it marks the path not
        // plain; an encoded NUL or backslash is caught after decoding.
        if (decoded == '/') plain = false;
        bytes.push_back(decoded);
        i += 2;
        continue;
      }
    }
    bytes.push_back(c);
  }
  DecodedPath out;
  // Decoded bytes may form invalid UTF-8, which utf8_lossy repairs before any comparison with
  // table keys.
  out.text = utf8_lossy(bytes);
  // Only one leading slash is removed, so "//x" keeps an empty first component and is rejected by
  // the loop below.
  if (!out.text.empty() && out.text.front() == '/') out.text.erase(0, 1);
  if (out.text.empty()) out.text = "index.html";
  if (out.text.find('\0') != std::string::npos || out.text.find('\\') != std::string::npos) plain = false;
  size_t start = 0;
  // Walks the components split at '/'. For "a/./b" the middle part is ".", which ends the walk
  // with plain false. The loop does not run at all once plain is already false.
  while (plain) {
    const size_t slash = out.text.find('/', start);
    const std::string_view part = std::string_view(out.text).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") plain = false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  out.plain = plain;
  return out;
}

// --- content sniffing ------------------------------------------------------------------------

bool has(std::span<const uint8_t> body, size_t offset, std::string_view magic) {
  // True only when the whole signature fits inside the body at that offset, so a short body is
  // never read past its end.
  return body.size() >= offset + magic.size() &&
         std::memcmp(body.data() + offset, magic.data(), magic.size()) == 0;
}

struct Signature {
  std::string_view magic;
  const char* type;
};

// ISO base media files: the brand after "ftyp" tells what they hold.
const char* sniff_ftyp(std::span<const uint8_t> body) {
  // Needs "ftyp" at offset 4 and at least 12 bytes, so the four-byte brand at offset 8 can be
  // read.
  if (!has(body, 4, "ftyp") || body.size() < 12) return nullptr;
  const std::string_view brand(reinterpret_cast<const char*>(body.data()) + 8, 4);
  static constexpr Signature kBrands[] = {
      {"avif", "image/avif"},      {"avis", "image/avif"}, {"heic", "image/heif"}, {"heix", "image/heif"},
      {"mif1", "image/heif"},      {"M4A ", "audio/m4a"},  {"M4B ", "audio/m4a"},  {"M4V ", "video/x-m4v"},
      {"qt  ", "video/quicktime"}, {"3gp4", "video/3gpp"}, {"3gp5", "video/3gpp"}, {"3g2a", "video/3gpp2"},
  };
  // Brands that name a specific type are checked before the generic list that maps to video/mp4; a
  // brand in neither list yields no type.
  for (const auto& b : kBrands)
    if (brand == b.magic) return b.type;
  static constexpr std::string_view kMp4[] = {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42",
                                              "avc1", "dash", "MSNV", "mmp4", "NDAS", "f4v "};
  for (const auto& b : kMp4)
    if (brand == b) return "video/mp4";
  return nullptr;
}

// Returns the type named by the body's leading bytes, or nullptr when none is recognised.
// Container checks that look past the start run before the prefix table, and within that table the
// first matching row wins.
const char* sniff_binary(std::span<const uint8_t> body) {
  using namespace std::string_view_literals;
  static constexpr Signature kStart[] = {
      // images
      {"\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"\xFF\xD8\xFF"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"II*\0"sv, "image/tiff"},
      {"MM\0*"sv, "image/tiff"},
      {"8BPS"sv, "image/vnd.adobe.photoshop"},
      {"\0\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"\xFF\x0A"sv, "image/jxl"},
      {"\0\0\0\x0CJXL \r\n\x87\n"sv, "image/jxl"},
      // audio
      {"ID3"sv, "audio/mpeg"},
      {"\xFF\xFB"sv, "audio/mpeg"},
      {"\xFF\xF3"sv, "audio/mpeg"},
      {"\xFF\xF2"sv, "audio/mpeg"},
      {"OggS"sv, "audio/ogg"},
      {"fLaC"sv, "audio/x-flac"},
      {"MThd"sv, "audio/midi"},
      {"#!AMR"sv, "audio/amr"},
      // video
      {"FLV\x01"sv, "video/x-flv"},
      {"\0\0\1\xBA"sv, "video/mpeg"},
      {"\0\0\1\xB3"sv, "video/mpeg"},
      // archives
      {"PK\x03\x04"sv, "application/zip"},
      {"PK\x05\x06"sv, "application/zip"},
      {"\x1F\x8B"sv, "application/gzip"},
      {"BZh"sv, "application/x-bzip2"},
      {"\xFD\x37\x7A\x58\x5A\0"sv, "application/x-xz"},
      {"7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
      {"Rar!\x1A\x07"sv, "application/vnd.rar"},
      {"\x28\xB5\x2F\xFD"sv, "application/zstd"},
      // fonts
      {"wOFF"sv, "font/woff"},
      {"wOF2"sv, "font/woff2"},
      {"\0\1\0\0\0"sv, "font/ttf"},
      {"OTTO"sv, "font/otf"},
      // documents
      {"%PDF"sv, "application/pdf"},
      {"{\\rtf"sv, "application/rtf"},
      {"%!PS"sv, "application/postscript"},
      {"\0asm"sv, "application/wasm"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
      {"\x7F"
       "ELF"sv,
       "application/x-executable"},
  };
  // RIFF containers carry their actual kind in the four bytes at offset 8.
  if (has(body, 0, "RIFF") && body.size() >= 12) {
    if (has(body, 8, "WEBP")) return "image/webp";
    if (has(body, 8, "WAVE")) return "audio/x-wav";
    if (has(body, 8, "AVI ")) return "video/x-msvideo";
  }
  // BMP: "BM", then four reserved bytes that are zero.
  if (has(body, 0, "BM") && body.size() >= 14 && has(body, 6, std::string_view("\0\0\0\0", 4)))
    return "image/bmp";
  // This signature is shared by two types; only the first 64 bytes are searched for "webm" to tell
  // them apart.
  if (has(body, 0, "\x1A\x45\xDF\xA3")) {
    const std::string_view head(reinterpret_cast<const char*>(body.data()),
                                std::min<size_t>(body.size(), 64));
    return head.find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
  }
  if (const char* t = sniff_ftyp(body)) return t;
  // The tar marker sits at the fixed offset 257 rather than at the start.
  if (has(body, 257, "ustar")) return "application/x-tar";
  for (const auto& s : kStart)
    if (has(body, 0, s.magic)) return s.type;
  return nullptr;
}

bool is_html_space(uint8_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Case-insensitive check of whether the body, after leading HTML whitespace, opens with one of the
// tags followed by a space or '>'. Example: "\n  <p>Hi" matches "<P", while "<pre>" does not,
// since the byte after "<P" is 'r'.
bool sniff_html(std::span<const uint8_t> body) {
  static constexpr std::string_view kTags[] = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  size_t i = 0;
  while (i < body.size() && is_html_space(body[i])) ++i;
  for (const auto tag : kTags) {
    // Requires one byte beyond the tag so the terminator can be read; a body that is exactly
    // "<html" is not HTML here.
    if (body.size() < i + tag.size() + 1) continue;
    bool same = true;
    for (size_t k = 0; k < tag.size() && same; ++k)
      same = lower(static_cast<char>(body[i + k])) == lower(tag[k]);
    if (!same) continue;
    const uint8_t next = body[i + tag.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// Takes the type from the extension of the last path component. A name without a dot gets
// application/octet-stream, a name ending in "." matches the empty row, and any extension not in
// the table falls back to text/html.
const char* type_by_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = to_lower(name.substr(dot + 1));
  static constexpr Signature kTable[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& row : kTable)
    if (ext == row.magic) return row.type;
  return "text/html";
}

}  // namespace

// Perfect-hash lookup: g picks a displacement pair, and the slot formula must match slot_of in the
// table builder. Every path lands on some slot, so the final key comparison is what rejects paths
// not in the table. An empty table, or one without displacements, returns nullptr before any
// modulo by zero.
const EmbeddedFile* lookup_embedded_file(const EmbeddedFileTable& table, std::string_view path) {
  if (table.entries.empty() || table.displacements.empty()) return nullptr;
  const TableHashes h = table_hashes(table.key, path);
  const Displacement& d = table.displacements[h.g % table.displacements.size()];
  // Example: with d = {3, 5}, f1 = 10, f2 = 2 and 7 entries, the slot is (30 + 5 + 2) % 7 = 2.
  const uint64_t index = (uint64_t{d.d1} * h.f1 + d.d2 + h.f2) % table.entries.size();
  const EmbeddedFile& entry = table.entries[index];
  return entry.path == path ? &entry : nullptr;
}

// Decompresses one complete Brotli stream and returns nullopt on a decoder error, a truncated
// stream or trailing bytes. expected_size only sizes the reservation; the output length is
// whatever the stream decodes to.
std::optional<std::vector<uint8_t>> decode_brotli(std::string_view stream, size_t expected_size) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<uint8_t> out;
  // Example: a 2 MiB stream with expected_size 10 MiB reserves 10 MiB, while an expected_size
  // above 1 GiB reserves only 1 GiB.
  out.reserve(std::max(stream.size(), std::min(expected_size, kMaxExpectedSize)));
  std::array<uint8_t, kChunk> buffer;
  const auto* input = reinterpret_cast<const uint8_t*>(stream.data());
  size_t consumed = 0;
  for (;;) {
    // At most kChunk input bytes are offered per call. The decoder lowers avail_in to the count it
    // left unread, and the difference advances consumed.
    size_t avail_in = std::min(kChunk, stream.size() - consumed);
    const uint8_t* next_in = input + consumed;
    const size_t offered = avail_in;
    size_t avail_out = buffer.size();
    uint8_t* next_out = buffer.data();
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    consumed += offered - avail_in;
    // next_out has moved past the bytes written in this call, so exactly those are appended before
    // the buffer is reused.
    out.insert(out.end(), buffer.data(), next_out);
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // One stream per file: bytes after its end mean the entry is damaged.
        if (consumed != stream.size() || avail_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder wants input but all of it has already been offered, so the stream is
        // truncated.
        if (consumed >= stream.size()) return std::nullopt;
        break;
      // The buffer filled up; the next pass drains more output into a fresh buffer and re-offers
      // input from consumed.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      default:
        return std::nullopt;
    }
  }
}

// Returns the decompressed bytes for an exact table key, or nullopt when the key is absent or its
// stream fails to decode.
std::optional<std::vector<uint8_t>> find_embedded_file(const EmbeddedFileTable& table,
                                                       std::string_view path) {
  const EmbeddedFile* entry = lookup_embedded_file(table, path);
  if (!entry) return std::nullopt;
  return decode_brotli(entry->data, entry->size);
}

// Resolves a request URL to a response. Example: the origin plus "docs/?x=1" becomes "docs", and
// the keys tried are "/docs", "/docs.html", "/docs/index.html", then "/index.html". Only a missing
// root index gives a 500 with an empty body.
OriginResponse serve_private_origin(const EmbeddedFileTable& table, std::string_view request,
                                    Logger* logger) {
  // The origin prefix is optional, so a bare path is handled the same way.
  if (request.substr(0, kPrivateOrigin.size()) == kPrivateOrigin)
    request.remove_prefix(kPrivateOrigin.size());
  request = request.substr(0, request.find_first_of("?#"));
  // Only one trailing slash is dropped, so "docs/" and "docs" try the same keys.
  if (!request.empty() && request.back() == '/') request.remove_suffix(1);
  const DecodedPath decoded = decode_request_path(request);
  const std::string& p = decoded.text;

  auto log = [&](LogLevel level, const std::string& message) {
    if (logger) logger->log(level, kServeLogTarget, message);
  };
  auto try_key = [&](const std::string& key) -> std::optional<std::vector<uint8_t>> {
    // A non-plain path skips every candidate built from it; only the final index.html fallback,
    // which does not go through try_key, can still answer it.
    if (!decoded.plain) return std::nullopt;
    return find_embedded_file(table, key);
  };

  std::string found_key = "/" + p;
  std::optional<std::vector<uint8_t>> body = try_key(found_key);
  if (!body) {
    const std::string shown = log_excerpt(p);
    log(LogLevel::Debug, "Asset `" + shown + "` not found; fallback to " + shown + ".html");
    found_key = "/" + p + ".html";
    body = try_key(found_key);
    if (!body) {
      log(LogLevel::Debug, "Asset `" + shown + "` not found; fallback to " + shown + "/index.html");
      found_key = "/" + p + "/index.html";
      body = try_key(found_key);
    }
    if (!body) {
      log(LogLevel::Debug, "Asset `" + shown + "` not found; fallback to index.html");
      found_key = "/index.html";
      body = find_embedded_file(table, found_key);
    }
    if (!body) {
      log(LogLevel::Error,
          "Asset `" + shown + "` could not be served: index.html is missing from the embedded files");
      return OriginResponse{500, "text/plain", {}};
    }
  }

  OriginResponse response;
  const std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
  // HTML bodies that are not valid UTF-8 are re-encoded lossily; other bodies are passed on byte
  // for byte.
  if (ends_with(found_key, ".html") && !is_valid_utf8(bytes)) {
    const std::string text = utf8_lossy(bytes);
    response.body.assign(text.begin(), text.end());
  } else {
    response.body = std::move(*body);
  }
  // The type follows the requested path p, not found_key, so an index.html fallback for
  // "app/route" is typed by sniffing its bytes first.
  response.content_type = content_type_for(p, response.body);
  return response;
}

// Order matters: a .svg name is checked first because SVG text has no binary signature, then come
// binary signatures, then HTML tags, and only then the extension.
std::string content_type_for(std::string_view path, std::span<const uint8_t> body) {
  if (ends_with(to_lower(path), ".svg")) return "image/svg+xml";
  if (const char* t = sniff_binary(body)) return t;
  if (sniff_html(body)) return "text/html";
  return type_by_extension(path);
}

}  // namespace yarelo::package
