/*
 * Implements SipHash with 64-bit and 128-bit output, parameterised by compression rounds C and
 * finalisation rounds D, and instantiates the 1-3 and 2-4 variants here. absorb does the shared
 * key setup and message compression, and the two public templates differ only in their tweak
 * constants and finalisation. table_hashes splits a 128-bit SipHash-1-3 of a path into the three
 * 32-bit values used by the embedded-file perfect-hash table.
 */
#include "yarelo/package/siphash.h"

namespace yarelo::package {
namespace {

constexpr uint64_t rotl(uint64_t x, int b) {
  // Every shift count used here lies between 13 and 32, so neither shift reaches 64.
  return (x << b) | (x >> (64 - b));
}

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Little-endian load of n bytes, with n at most 8; missing high bytes stay zero.
uint64_t load_le(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

template <int C>
State absorb(uint64_t k0, uint64_t k1, std::string_view data, bool wide) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  // The 128-bit form marks its key setup differently, so its output is not an extension of the
  // 64-bit hash.
  if (wide) s.v1 ^= 0xee;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t n = data.size();
  const size_t whole = n - n % 8;
  for (size_t i = 0; i < whole; i += 8) {
    const uint64_t m = load_le(p + i, 8);
    s.v3 ^= m;
    for (int r = 0; r < C; ++r) s.round();
    s.v0 ^= m;
  }
  // The final word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes
  // below. Example: 11 bytes give whole = 8 and last = (11 << 56) | bytes 8 to 10.
  const uint64_t last = (uint64_t{n & 0xff} << 56) | load_le(p + whole, n - whole);
  s.v3 ^= last;
  for (int r = 0; r < C; ++r) s.round();
  s.v0 ^= last;
  return s;
}

}  // namespace

template <int C, int D>
uint64_t siphash_64(uint64_t k0, uint64_t k1, std::string_view data) {
  State s = absorb<C>(k0, k1, data, false);
  s.v2 ^= 0xff;
  for (int r = 0; r < D; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template <int C, int D>
Hash128 siphash_128(uint64_t k0, uint64_t k1, std::string_view data) {
  State s = absorb<C>(k0, k1, data, true);
  s.v2 ^= 0xee;
  for (int r = 0; r < D; ++r) s.round();
  const uint64_t low = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  // The second output word comes from further finalisation rounds after a different tweak.
  s.v1 ^= 0xdd;
  for (int r = 0; r < D; ++r) s.round();
  return {low, s.v0 ^ s.v1 ^ s.v2 ^ s.v3};
}

template uint64_t siphash_64<1, 3>(uint64_t, uint64_t, std::string_view);
template uint64_t siphash_64<2, 4>(uint64_t, uint64_t, std::string_view);
template Hash128 siphash_128<1, 3>(uint64_t, uint64_t, std::string_view);
template Hash128 siphash_128<2, 4>(uint64_t, uint64_t, std::string_view);

TableHashes table_hashes(uint64_t table_key, std::string_view path) {
  // The key halves are 0 and table_key. The three 32-bit values, in TableHashes' declared order,
  // are the high and low halves of the low word and the low half of the high word.
  const Hash128 h = siphash_128<1, 3>(0, table_key, path);
  return {static_cast<uint32_t>(h.low >> 32), static_cast<uint32_t>(h.low), static_cast<uint32_t>(h.high)};
}

}  // namespace yarelo::package
