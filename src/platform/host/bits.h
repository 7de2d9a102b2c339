// Bit matrices in a 64-bit word: eight bytes as eight rows of eight bits.
// The printer's bands and the virtual printer's bit images both turn
// columns of dots into rows of them and back.
#pragma once
#include <cstdint>

// The matrix turned about its diagonal, in three rounds of swapping ever
// larger blocks (of 1, 2 and 4 bits): the bit worth 2^c in byte r (counted
// from the word's low end) goes to the bit worth 2^r in byte c. Read from
// the top byte down, with each byte's top bit first, the same turn takes
// byte l of the result to hold bit column l of the eight bytes.
constexpr uint64_t transposed_bits(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}
static_assert(transposed_bits(0x8000000000000000ull) == 0x8000000000000000ull);
static_assert(transposed_bits(0xFF00000000000000ull) == 0x8080808080808080ull);
static_assert(transposed_bits(0x0000000000000002ull) == 0x0000000000000100ull);
