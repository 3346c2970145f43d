// The command line of veldorin-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_rate.h"
#include "platform/host.h"

namespace veldorin::render {

struct TimedFile {
  platform::Cycles at;
  std::string path;
  std::string when;  // the time as given, for the messages
};

struct TimedKey {
  platform::Cycles at;
  std::uint8_t code;
  std::uint8_t scan;
};

struct Options {
  std::string dir;  // empty: none given, and the show's own rule chooses the folder
  std::int64_t start_hundredths = 20LL * 3600 * 100;
  std::vector<TimedKey> keys;
  std::optional<std::string> stdin_file;
  std::vector<TimedFile> snapshots;
  std::vector<TimedFile> dumps;
  std::optional<std::string> trace_file;
  std::optional<std::string> wav_file;
  std::optional<std::string> video_file;
  std::optional<std::string> frames_dir;
  // How the video and the frames show the screen: each pixel a block of `scale` columns, and
  // 1.2 times as many rows unless the pixels are square.
  int scale = 4;
  bool square_pixels = false;
  // --crop band: the video and the frames show only the scene's band of rows.
  bool crop_band = false;
  // --fps: the video's and the frames' rate; none, the display's own (a GIF's: half of it).
  std::optional<FrameRate> fps;
  std::optional<platform::Cycles> until;
  // --loop N: the show N times back to back, each run from a fresh start, while each ends by
  // itself.
  std::int64_t runs = 1;
  // --console: the virtual console is interactive unless standard input is redirected by --stdin.
  bool console = false;
  bool quiet = false;  // no progress bar
  bool force = false;  // read-only outputs are replaced
  bool help = false;
  bool version = false;
};

inline constexpr int MAX_SCALE = 8;
// A GIF's frame times are whole hundredths of a second, and viewers hold a frame of one hundredth
// for a tenth: two hundredths a frame is the fastest a GIF plays as made.
inline constexpr int GIF_MAX_FPS = 50;
inline constexpr std::int64_t MAX_RUNS = 100000;

// Parses argv; on a usage error sets `error` to a one-line message.
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

// The usage, each option on a line of its own that starts with two blanks and its name.
std::string usage_text();

// Show seconds: a non-negative decimal number, with an optional fraction and exponent and nothing
// else around it ("2", "0.5", ".5", "1e2"). False for anything else, for a value the
// machine's numbers cannot hold ("1e-400") and for more than a million seconds.
bool parse_seconds(const std::string& text, platform::Cycles& at);

// A key name of --key: esc, enter, tab, space, backspace, a single printable character, or a key
// without a character code (up, down, left, right, home, end, pgup, pgdn, ins, del, f1..f12).
bool parse_key_name(const std::string& name, std::uint8_t& code, std::uint8_t& scan);

}  // namespace veldorin::render
