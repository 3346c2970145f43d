// The show's random generator: a 24-bit linear congruential sequence.
#pragma once

#include <cstdint>

namespace veldorin {

inline constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;  // 0xFD43FD
inline constexpr std::uint32_t RANDOM_INCREMENT = 12820163;   // 0xC39EC3
inline constexpr std::uint32_t RANDOM_MODULUS = 16777216;     // 2^24
inline constexpr std::uint32_t RANDOM_INITIAL_SEED = 327680;  // 0x050000

// Replaces bits 8..23 of the seed with the XOR of the two upper 16-bit words of x's bytes.
void seed_random(double x);
// The next value, k / 2^24 for a k in 0 .. 2^24 - 1.
float next_random();

std::uint32_t random_seed();
void reset_random_state();

}  // namespace veldorin
