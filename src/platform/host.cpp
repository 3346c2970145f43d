#include "platform/host.h"

#include <cmath>
#include <stdexcept>

namespace veldorin::platform {
namespace {

Host* current_host = nullptr;

__extension__ typedef __int128 Wide;  // products of cycles and clock rates overflow 64 bits

// The pixel clock reached at cycle `at` (rounded down).
std::int64_t pixel_clock_at(Cycles at) {
  return static_cast<std::int64_t>(Wide{at} * PIXEL_CLOCK_HZ / GENERATOR_CLOCK_HZ);
}

// The first cycle at which the pixel clock has reached `pixel`.
Cycles first_cycle_at_pixel(std::int64_t pixel) {
  const Wide numerator = Wide{pixel} * GENERATOR_CLOCK_HZ;
  return static_cast<Cycles>((numerator + PIXEL_CLOCK_HZ - 1) / PIXEL_CLOCK_HZ);
}

constexpr std::int64_t HUNDREDTHS_PER_DAY = 8640000;

}  // namespace

Host& host() {
  if (current_host == nullptr) throw std::logic_error("no host is set");
  return *current_host;
}

void set_host(Host* h) {
  current_host = h;
}

Cycles seconds_to_cycles(double seconds) {
  return static_cast<Cycles>(std::llround(seconds * static_cast<double>(GENERATOR_CLOCK_HZ)));
}

std::uint8_t expand_component(std::uint8_t v6) {
  // The DAC takes 6 bits; a value above 63 keeps only its low 6 bits, as the hardware does.
  const unsigned v = v6 & 63u;
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

bool retrace_bit_at(Cycles at) {
  return pixel_clock_at(at) % FRAME_PIXEL_CLOCKS >= BLANK_START_PIXEL_CLOCKS;
}

Cycles next_retrace_edge_after(Cycles at) {
  const std::int64_t pixel = pixel_clock_at(at);
  const std::int64_t frame = pixel / FRAME_PIXEL_CLOCKS;
  const std::int64_t within = pixel % FRAME_PIXEL_CLOCKS;
  const std::int64_t target = within < BLANK_START_PIXEL_CLOCKS
                                  ? frame * FRAME_PIXEL_CLOCKS + BLANK_START_PIXEL_CLOCKS
                                  : (frame + 1) * FRAME_PIXEL_CLOCKS;
  return first_cycle_at_pixel(target);
}

Cycles blank_start_cycle(std::int64_t frame) {
  return first_cycle_at_pixel(frame * FRAME_PIXEL_CLOCKS + BLANK_START_PIXEL_CLOCKS);
}

std::int64_t first_frame_at_or_after(Cycles at) {
  std::int64_t frame = (pixel_clock_at(at) - BLANK_START_PIXEL_CLOCKS) / FRAME_PIXEL_CLOCKS;
  if (frame < 0) frame = 0;
  while (blank_start_cycle(frame) < at) ++frame;
  return frame;
}

Cycles next_run_start(Cycles end) {
  const Cycles lead_in = blank_start_cycle(0);
  return blank_start_cycle(first_frame_at_or_after(end + lead_in)) - lead_in;
}

TimeOfDay time_of_day_after(std::int64_t start_hundredths, Cycles elapsed) {
  // The clock is a count of timer ticks: each tick adds 65536 / 1193180 s, and the hundredths show
  // how far the count has come, so each advance is 5 or 6 hundredths.
  const std::int64_t ticks = elapsed / TICK_CYCLES;
  const std::int64_t passed =
      static_cast<std::int64_t>(Wide{ticks} * TICK_CYCLES * 100 / GENERATOR_CLOCK_HZ);
  std::int64_t h = (start_hundredths + passed) % HUNDREDTHS_PER_DAY;
  TimeOfDay t;
  t.hundredths = static_cast<int>(h % 100);
  h /= 100;
  t.seconds = static_cast<int>(h % 60);
  h /= 60;
  t.minutes = static_cast<int>(h % 60);
  t.hours = static_cast<int>(h / 60);
  return t;
}

std::int64_t hundredths_of(const TimeOfDay& t) {
  return ((std::int64_t{t.hours} * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

}  // namespace veldorin::platform
