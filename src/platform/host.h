// The seam between the show and the machine it runs on. The show's code is single-threaded and
// reaches the outside world only through this interface: a time base, the time of day, a key
// buffer, a display surface, an audio sink, a console for the fatal report and one way to wait.
// A host (the virtual one for tests and rendering, the live SDL one, later a web page) implements
// it; nothing above this header knows which host it runs on.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veldorin::platform {

// Time is counted in cycles of the PC's 1193180 Hz interval-timer clock since the show started,
// as exact integers, so that no rounded period can drift over a whole show.
using Cycles = std::int64_t;
inline constexpr Cycles GENERATOR_CLOCK_HZ = 1193180;
inline constexpr Cycles TICK_CYCLES = 65536;  // the 18.2 Hz system timer tick
inline constexpr Cycles STEP_CYCLES = 2048;   // one sequencer step; 32 steps make a tick
inline constexpr Cycles NEVER = std::numeric_limits<Cycles>::max();

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// One key taken from the buffer: a character code, or 0 followed by the PC scan code for keys
// without one. When standard input is redirected, each byte read is one "key" and the end of the
// input is reported as such.
struct KeyRead {
  enum class Status { none, key, end_of_input };
  Status status = Status::none;
  std::array<std::uint8_t, 2> codes{};
  int length = 0;
};

// The display's screen: 320 x 200 pixels, each a colour index, row by row from the top. Every
// host and output takes its size from here.
inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// What the display presents: 64000 colour indexes, row by row from the top, and 256 colour
// registers of 6-bit red, green and blue. The host reads it when it composes a frame.
// `writes`, when given, counts the display's writes of each part: a host that finds a count where
// it stood at the last frame it composed knows that part is unchanged without looking at it.
struct DisplayWrites {
  std::uint64_t pixels = 0;
  std::uint64_t registers = 0;
};
struct DisplaySource {
  const std::uint8_t* pixels = nullptr;
  const std::array<std::uint8_t, 3>* registers = nullptr;
  const DisplayWrites* writes = nullptr;
};

// The speaker's timeline. The sequencer fixes each change of the generator before it is heard;
// the sink plays the timeline a constant short delay behind the time base.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // From cycle `at` on the generator sounds a square wave of GENERATOR_CLOCK_HZ / divisor Hz, or is
  // switched off when divisor is 0. The change replaces every change scheduled at or after `at`.
  // The sequencer hands each record's start as soon as it is fixed, so a later stop may cut off
  // changes given before it. `at` may lie in the past of the live time base.
  virtual void generator_change(Cycles at, std::uint16_t divisor) = 0;
};

// What a busy loop watches. The host wakes a waiting loop no later than the next moment at which
// anything it watches may change.
enum Watch : unsigned {
  WATCH_CLOCK = 1u << 0,    // the next 18.2 Hz tick (the time of day changes only then)
  WATCH_RETRACE = 1u << 1,  // the next edge of the retrace bit
  WATCH_KEYS = 1u << 2,     // the next key arriving in the buffer
};

// A value in a trace event.
using TraceValue = std::variant<std::int64_t, bool, std::string, std::vector<std::int64_t>>;
struct TraceField {
  std::string_view key;
  TraceValue value;
};

class Host {
 public:
  virtual ~Host() = default;

  // The time base: generator-clock cycles since the show started. Never goes back.
  virtual Cycles now() = 0;

  // The time of day, advancing once per tick (every TICK_CYCLES) by 5 or 6 hundredths.
  virtual TimeOfDay time_of_day() = 0;

  // Takes one key out of the buffer without waiting.
  virtual KeyRead read_key() = 0;

  // The display's retrace bit: true during the vertical blank below the picture of each frame.
  virtual bool retrace_bit() = 0;

  // Switches the display to the 320 x 200 screen shown from `source`; false when no display can be
  // had. close_display returns to what was shown before.
  virtual bool open_display(const DisplaySource& source) = 0;
  virtual void close_display() = 0;

  virtual AudioSink& audio() = 0;

  // The one way to wait: returns no later than the next moment at which something in `watch` may
  // change, or at `wake_by` (a cycle of the time base), whichever comes first. It may return
  // earlier; callers loop. A host may sleep here; it must not sleep past that moment.
  virtual void wait(unsigned watch, Cycles wake_by) = 0;

  // The text console of the fatal report.
  virtual void write_console(std::string_view text) = 0;
  // True when standard input and standard output are both the interactive console.
  virtual bool console_is_interactive() = 0;
  // Discards every key already typed, then waits for one key press, without echo.
  virtual void wait_console_key() = 0;

  // A looping program starts its show again on the same display and speaker, as a new process
  // started now would have it: the time base counts again from 0 at the start of the next run
  // (next_run_start of the present moment, so that the frames go on at their pace), and the time
  // of day is the one at that start. False for a host that shows one run only.
  virtual bool start_next_run() { return false; }

  // A trace event for whoever records the run; the host adds the time. No-op by default.
  virtual bool tracing() const { return false; }
  virtual void trace(std::string_view /*event*/, std::initializer_list<TraceField> /*fields*/) {}
};

// The host the show runs on. Set once before the show starts.
Host& host();
void set_host(Host* host);

// Helpers every host shares.

// Show seconds to cycles, rounded to the nearest cycle.
Cycles seconds_to_cycles(double seconds);

// The 6-bit DAC value scaled to 8 bits with 63 as full white: (v * 255 + 31) / 63.
std::uint8_t expand_component(std::uint8_t v6);

// The VGA in the 320 x 200 mode: a 25.175 MHz pixel clock and 800 x 449 clocks per frame
// (70.0863 Hz), of which the last 49 lines (about 1.56 ms) are the vertical blank.
inline constexpr std::int64_t PIXEL_CLOCK_HZ = 25175000;
inline constexpr std::int64_t FRAME_PIXEL_CLOCKS = 800 * 449;
inline constexpr std::int64_t BLANK_START_PIXEL_CLOCKS = 800 * 400;

// Frame k is composed when its vertical blank begins; the retrace bit is set from there until the
// next frame's picture starts.
bool retrace_bit_at(Cycles at);
Cycles next_retrace_edge_after(Cycles at);
// The cycle at which the blank of frame k begins (the moment frame k is composed).
Cycles blank_start_cycle(std::int64_t frame);
// The number of the first frame whose blank begins at or after `at`.
std::int64_t first_frame_at_or_after(Cycles at);

// Where the next run of a looping show starts on the time base of a run that ended at `end`: the
// next run's first frame takes the first frame slot of the ended run's pace that leaves room for
// the frame's lead-in, so that the frames of both runs follow one another a frame apart.
Cycles next_run_start(Cycles end);

// The time of day `elapsed` cycles after a start at `start_hundredths` since midnight: it
// advances once per tick by the hundredths the tick count has reached, and wraps at midnight.
TimeOfDay time_of_day_after(std::int64_t start_hundredths, Cycles elapsed);
std::int64_t hundredths_of(const TimeOfDay& t);

// The next tick boundary strictly after `at`.
inline Cycles next_tick_after(Cycles at) {
  return (at / TICK_CYCLES + 1) * TICK_CYCLES;
}

}  // namespace veldorin::platform
