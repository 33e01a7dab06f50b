// Time to serve the script module from the embedded files (lookup, decoding, content type) against
// decoding its brotli stream alone into a new buffer of the right size, measured in the same run.
// Goal: a ratio of 1.05 or less.

#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "yarelo/package/embedded_files.h"

namespace {

using Clock = std::chrono::steady_clock;
using yarelo::package::EmbeddedFile;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  const auto& table = yarelo::package::embedded_file_table();
  const EmbeddedFile* script = nullptr;
  for (const auto& e : table.entries) {
    if (e.path.starts_with("/assets/") && e.path.ends_with(".js") &&
        (!script || e.data.size() > script->data.size()))
      script = &e;
  }
  if (!script) {
    std::fprintf(stderr, "serve bench: no script module in the embedded files\n");
    return 1;
  }
  const std::string request(script->path);
  const size_t decoded_size = script->size;

  auto decode_alone = [&] {
    std::vector<uint8_t> out(decoded_size);
    size_t size = out.size();
    const auto r = BrotliDecoderDecompress(
        script->data.size(), reinterpret_cast<const uint8_t*>(script->data.data()), &size, out.data());
    return r == BROTLI_DECODER_RESULT_SUCCESS && size == decoded_size;
  };
  auto serve = [&] {
    const auto response = yarelo::package::serve_private_origin(table, request);
    return response.body.size() == decoded_size && response.content_type == "text/javascript";
  };

  constexpr int kWarmup = 5, kRounds = 61;
  for (int i = 0; i < kWarmup; ++i) {
    if (!decode_alone() || !serve()) {
      std::fprintf(stderr, "serve bench: %s does not decode\n", request.c_str());
      return 1;
    }
  }
  // Paired rounds, the order alternating, so that both sides see the same load of the machine.
  std::vector<double> alone, served, ratios;
  for (int i = 0; i < kRounds; ++i) {
    double a = 0, s = 0;
    for (int k = 0; k < 2; ++k) {
      const auto t0 = Clock::now();
      ((i + k) % 2 ? decode_alone() : serve());
      const double t = milliseconds(Clock::now() - t0);
      ((i + k) % 2 ? a : s) = t;
    }
    alone.push_back(a);
    served.push_back(s);
    ratios.push_back(s / a);
  }
  std::printf(
      "serve script module %s (%zu -> %zu bytes): %.3f ms, brotli decoding alone %.3f ms (medians); "
      "ratio %.3f (goal <= 1.05)\n",
      request.c_str(), script->data.size(), decoded_size, median(served), median(alone), median(ratios));
  return 0;
}
