/*
 * Draws and reseeding share one seed, which every step keeps below 2^24.
 */
#include "host/random.h"

#include <cstring>

namespace veldorin {
namespace {
std::uint32_t seed = RANDOM_INITIAL_SEED;
}

void seed_random(double x) {
  std::uint8_t b[8];
  std::memcpy(b, &x, sizeof b);  // little-endian IEEE 754 on every host we build for
  const std::uint32_t w2 = b[4] + 256u * b[5];
  const std::uint32_t w3 = b[6] + 256u * b[7];
  // The low byte survives, so earlier draws still matter; from the initial seed, 1.0 gives
  // 0x3FF000.
  seed = (seed % 256) + 256 * (w2 ^ w3);
}

float next_random() {
  // Widened first because the product can need 48 bits.
  seed = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(seed) * RANDOM_MULTIPLIER + RANDOM_INCREMENT) % RANDOM_MODULUS);
  return static_cast<float>(seed) / static_cast<float>(RANDOM_MODULUS);  // exact
}

std::uint32_t random_seed() {
  return seed;
}
void reset_random_state() {
  seed = RANDOM_INITIAL_SEED;
}

}  // namespace veldorin
