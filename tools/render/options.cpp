/*
 * Turns the argument list into an Options value in one pass from left to right. parse_options
 * matches each argument and pulls in the one after it where the option takes a value; the small
 * parsers above it check that text and convert it. The first mistake ends the pass with a message
 * in `error` and no Options, so a caller never sees a half-filled result. Timed options add to a
 * list each time they are given, while for the other options that take a value the last one given
 * wins.
 */
#include "options.h"

#include <cstdlib>
#include <map>

#include "platform/virtual/virtual_host.h"
#include "video_format.h"

namespace veldorin::render {
namespace {

// Show seconds, a non-negative decimal number.
bool parse_seconds(const std::string& text, platform::Cycles& at) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The end pointer must have moved and must stand at the end of the text, so "abc" and "2.5s"
  // both fail. strtod also reads "nan" and "inf": written as !(seconds >= 0) the test refuses NaN,
  // which a plain seconds < 0 would let through, and the upper limit refuses infinity before the
  // conversion to cycles.
  if (end == text.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 1e6) return false;
  at = platform::seconds_to_cycles(seconds);
  return true;
}

// Cuts at the first '=', so the part behind it may hold more of them: "2.5==" is the key '=' at
// 2.5 seconds, and a file name keeps its own. `rest` may be changed even when the result is false.
bool split_timed(const std::string& value, platform::Cycles& at, std::string& rest) {
  const auto eq = value.find('=');
  if (eq == std::string::npos) return false;
  rest = value.substr(eq + 1);
  return parse_seconds(value.substr(0, eq), at) && !rest.empty();
}

}  // namespace

const char* usage_text() {
  return "usage: veldorin-render [--dir DIR] [--start-time HH:MM:SS.cc] [--key T=KEY]...\n"
         "                       [--stdin FILE] [--snapshot T=FILE.png]... [--dump T=FILE]...\n"
         "                       [--trace FILE] [--wav FILE] [--video FILE] [--frames DIR]\n"
         "                       [--scale N] [--square-pixels] [--until T] [--console] [--quiet]\n"
         "  T is show time in seconds; KEY is esc, enter, tab, space, backspace, a printable\n"
         "  character, or up, down, left, right, home, end, pgup, pgdn, ins, del, f1..f12.\n"
         "  --video writes the show with its sound, made by ffmpeg; the extension chooses:\n"
         "    .mp4 (H.264 + AAC; also .m4v, .mov, .mkv), .webm (VP9 + Opus), .gif (no sound).\n"
         "  --frames writes every frame into a new or empty folder as frame-000000.png on.\n"
         "  --scale N (1..8, default 4) makes each pixel N wide and 1.2 N tall (320 x 200 in\n"
         "    4:3, 1280 x 960 by default); --square-pixels leaves out the 1.2.\n"
         "  --until T ends the show at T as closing the window would.\n"
         "  --console makes the virtual console interactive (the fatal report asks for a key).\n"
         "  --quiet leaves out the progress shown on a terminal while a video or frames are "
         "made.\n";
}

// Gives either a character code with scan 0, or code 0 with a scan code. `code` and `scan` are
// left alone when the name is unknown.
bool parse_key_name(const std::string& name, std::uint8_t& code, std::uint8_t& scan) {
  static const std::map<std::string, std::pair<int, int>> named = {
      {"esc", {27, 0}},      {"enter", {13, 0}},  {"tab", {9, 0}},     {"space", {32, 0}},
      {"backspace", {8, 0}}, {"up", {0, 0x48}},   {"down", {0, 0x50}}, {"left", {0, 0x4B}},
      {"right", {0, 0x4D}},  {"home", {0, 0x47}}, {"end", {0, 0x4F}},  {"pgup", {0, 0x49}},
      {"pgdn", {0, 0x51}},   {"ins", {0, 0x52}},  {"del", {0, 0x53}},  {"f11", {0, 0x85}},
      {"f12", {0, 0x86}},
  };
  // Single characters come first, so "f" is the letter and does not reach the function key branch.
  if (name.size() == 1 && name[0] >= 32 && name[0] <= 126) {
    code = static_cast<std::uint8_t>(name[0]);
    scan = 0;
    return true;
  }
  // F11 and F12 are found here because their scan codes do not continue the run that the sum below
  // gives for F1 to F10.
  if (auto it = named.find(name); it != named.end()) {
    code = static_cast<std::uint8_t>(it->second.first);
    scan = static_cast<std::uint8_t>(it->second.second);
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    const int n = std::atoi(name.c_str() + 1);
    // atoi stops at the first character that is not a digit and ignores leading zeros; comparing
    // with the rebuilt name refuses "f1x" and "f01".
    if (n >= 1 && n <= 10 && name == "f" + std::to_string(n)) {
      code = 0;
      scan = static_cast<std::uint8_t>(0x3A + n);  // F1 is scan code 0x3B
      return true;
    }
  }
  return false;
}

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument, whatever it looks like, and moves `i` past it so that the loop does
    // not read it as an option. It captures `i` and `arg` by reference and sets `error` itself, so
    // callers only have to return.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--dir") {
      if (!value(o.dir)) return std::nullopt;
    } else if (arg == "--start-time") {
      if (!value(v)) return std::nullopt;
      o.start_hundredths = platform::parse_time_of_day(v);
      if (o.start_hundredths < 0) {
        error = "bad time of day '" + v + "' (want HH:MM:SS.cc)";
        return std::nullopt;
      }
    } else if (arg == "--key") {
      if (!value(v)) return std::nullopt;
      TimedKey k{};
      std::string name;
      if (!split_timed(v, k.at, name) || !parse_key_name(name, k.code, k.scan)) {
        error = "bad key '" + v + "' (want T=KEY)";
        return std::nullopt;
      }
      // Keys stay in the order of the command line; they are not sorted by time here.
      o.keys.push_back(k);
    } else if (arg == "--stdin") {
      if (!value(v)) return std::nullopt;
      o.stdin_file = v;
    } else if (arg == "--snapshot" || arg == "--dump") {
      if (!value(v)) return std::nullopt;
      TimedFile f{};
      if (!split_timed(v, f.at, f.path)) {
        error = "bad value '" + v + "' for " + arg + " (want T=FILE)";
        return std::nullopt;
      }
      (arg == "--snapshot" ? o.snapshots : o.dumps).push_back(f);
    } else if (arg == "--trace") {
      if (!value(v)) return std::nullopt;
      o.trace_file = v;
    } else if (arg == "--wav") {
      if (!value(v)) return std::nullopt;
      o.wav_file = v;
    } else if (arg == "--video") {
      if (!value(v)) return std::nullopt;
      // Only whether a format exists matters here; the format itself is not kept in Options.
      if (!video_format_for(v)) {
        error = "cannot make a video named '" + v +
                "': the name must end in .mp4, .m4v, .mov, .mkv, .webm or .gif";
        return std::nullopt;
      }
      o.video_file = v;
    } else if (arg == "--frames") {
      if (!value(v)) return std::nullopt;
      o.frames_dir = v;
    } else if (arg == "--scale") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // strtol gives the largest or smallest long for a number that does not fit, so the range
      // test catches that too, before the narrowing to int.
      if (v.empty() || *end != '\0' || n < 1 || n > MAX_SCALE) {
        error = "bad scale '" + v + "' (want a whole number from 1 to " +
                std::to_string(MAX_SCALE) + ")";
        return std::nullopt;
      }
      o.scale = static_cast<int>(n);
    } else if (arg == "--square-pixels") {
      o.square_pixels = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--until") {
      if (!value(v)) return std::nullopt;
      platform::Cycles at = 0;
      if (!parse_seconds(v, at)) {
        error = "bad time '" + v + "' for --until";
        return std::nullopt;
      }
      // Set only once the time has parsed, so that "--until 0" stays distinct from no limit at
      // all.
      o.until = at;
    } else if (arg == "--console") {
      o.console_interactive = true;
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace veldorin::render
