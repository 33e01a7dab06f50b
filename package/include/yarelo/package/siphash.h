#pragma once

#include <cstdint>
#include <string_view>

namespace yarelo::package {

struct Hash128 {
  uint64_t low;   // the first eight output bytes, little-endian
  uint64_t high;  // the last eight output bytes, little-endian
};

// SipHash with c compression and d finalization rounds (Aumasson and Bernstein), with the key as
// two little-endian words. SipHash-1-3 is siphash_128<1, 3>.
template <int C, int D>
uint64_t siphash_64(uint64_t k0, uint64_t k1, std::string_view data);
template <int C, int D>
Hash128 siphash_128(uint64_t k0, uint64_t k1, std::string_view data);

extern template uint64_t siphash_64<1, 3>(uint64_t, uint64_t, std::string_view);
extern template uint64_t siphash_64<2, 4>(uint64_t, uint64_t, std::string_view);
extern template Hash128 siphash_128<1, 3>(uint64_t, uint64_t, std::string_view);
extern template Hash128 siphash_128<2, 4>(uint64_t, uint64_t, std::string_view);

// The three 32-bit parts that place a key in the embedded file table.
struct TableHashes {
  uint32_t g;
  uint32_t f1;
  uint32_t f2;
};

// SipHash-1-3, 128 bits, keyed (0, table_key): g is the upper and f1 the lower half of the first
// output word, f2 the lower half of the second.
TableHashes table_hashes(uint64_t table_key, std::string_view path);

}  // namespace yarelo::package
