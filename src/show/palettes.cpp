#include "show/palettes.h"

#include <array>
#include <memory>
#include <new>

#include "display/screen.h"
#include "host/data_file_fault.h"
#include "host/errors.h"
#include "host/file_access.h"
#include "platform/host.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "show/timing.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

inline constexpr std::size_t PALETTE_SKIPPED_BYTES = 6;
inline constexpr std::size_t PALETTE_ENTRY_BYTES = 6;
inline constexpr std::size_t PALETTE_BYTES = PALETTE_SKIPPED_BYTES + 256 * PALETTE_ENTRY_BYTES;

std::int16_t little_endian_at(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The set being written in one step, created afresh for each fade and released when it returns.
std::unique_ptr<PaletteSet> make_step_set() {
  std::unique_ptr<PaletteSet> set(new (std::nothrow) PaletteSet{});
  if (!set) raise_error(ERR_OUT_OF_MEMORY);
  return set;
}

// The components of one entry in register order.
std::array<std::int16_t, 3> components(const RgbEntry& e) {
  return {e.r, e.g, e.b};
}

void store_components(RgbEntry& e, const std::array<std::int32_t, 3>& c) {
  // Only the low 16 bits of a quotient are kept.
  e.r = static_cast<std::int16_t>(c[0]);
  e.g = static_cast<std::int16_t>(c[1]);
  e.b = static_cast<std::int16_t>(c[2]);
}

// Writes a whole set to the registers at the top of a frame: the index is set first, the values
// are computed already, and all 768 of them follow the end of the retrace.
void write_step(const PaletteSet& set) {
  poll_events();
  port_out(COLOUR_INDEX_PORT, 0);
  wait_retrace();
  for (const RgbEntry& e : set) {
    for (const std::int16_t c : components(e)) {
      poll_events();
      port_out(COLOUR_DATA_PORT, c);
    }
  }
}

void trace_fade(int steps_written, bool escaped) {
  auto& h = platform::host();
  if (h.tracing()) {
    h.trace("fade", {{"steps", std::int64_t{steps_written}}, {"escaped", escaped}});
  }
}

// The common loop of both fades. `blend` fills the step set for step s of n.
template <typename Blend>
void run_fade(std::int16_t steps, std::int16_t escape_allowed, Blend blend) {
  auto step_set = make_step_set();
  const int n = steps;  // read once; a fade of no steps writes nothing and reads no key
  int written = 0;
  bool escaped = false;
  // The counter is wider than the step count so that a count of 32767 still ends.
  for (int s = 1; s <= n; ++s) {
    poll_events();
    // A key is taken at every step; only Escape with escape allowed makes this step the last.
    if (escape_pressed() && escape_allowed == FLAG_TRUE) {
      s = n;
      show_state().quit_requested = FLAG_TRUE;
      escaped = true;
    }
    poll_events();
    blend(*step_set, static_cast<std::int32_t>(s), static_cast<std::int32_t>(n));
    write_step(*step_set);
    ++written;
  }
  poll_events();
  trace_fade(written, escaped);
}

}  // namespace

void load_palette_file(const std::string& name, PaletteSet& set) {
  const DataFileInUse in_use(name);
  OpenFile file = open_or_create(name);
  // Whatever the file does not reach reads as zero.
  std::array<std::uint8_t, PALETTE_BYTES> bytes{};
  file.read(bytes.data(), bytes.size());
  file.close();
  for (std::size_t i = 0; i < set.size(); ++i) {
    const std::uint8_t* p = bytes.data() + PALETTE_SKIPPED_BYTES + i * PALETTE_ENTRY_BYTES;
    set[i] = {little_endian_at(p), little_endian_at(p + 2), little_endian_at(p + 4)};
  }
}

void set_colour(std::int16_t index, std::int16_t r, std::int16_t g, std::int16_t b) {
  poll_events();
  port_out(COLOUR_INDEX_PORT, index);
  poll_events();
  port_out(COLOUR_DATA_PORT, r);
  poll_events();
  port_out(COLOUR_DATA_PORT, g);
  poll_events();
  port_out(COLOUR_DATA_PORT, b);
  poll_events();
}

// 16-bit components times a step count below 32768 and their blends stay inside 32 bits, so the
// products and sums are exact; the division truncates toward zero.
void fade_in(const PaletteSet& target, std::int16_t steps, std::int16_t escape_allowed) {
  run_fade(steps, escape_allowed, [&](PaletteSet& out, std::int32_t s, std::int32_t n) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto t = components(target[i]);
      store_components(out[i], {t[0] * s / n, t[1] * s / n, t[2] * s / n});
    }
  });
}

void cross_fade(const PaletteSet& source, const PaletteSet& target, std::int16_t steps,
                std::int16_t escape_allowed) {
  run_fade(steps, escape_allowed, [&](PaletteSet& out, std::int32_t s, std::int32_t n) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto from = components(source[i]);
      const auto to = components(target[i]);
      std::array<std::int32_t, 3> c{};
      for (std::size_t k = 0; k < 3; ++k) c[k] = (from[k] * (n - s) + to[k] * s) / n;
      store_components(out[i], c);
    }
  });
}

}  // namespace veldorin
