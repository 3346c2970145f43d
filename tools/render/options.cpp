/*
 * Turns the command line into an Options value and builds the usage text, both from one table.
 * Each row holds an option's name, the label of its value, its help and a function that stores the
 * value, or fills the error line and returns false. parse_options hands the table to
 * platform::read_options and then checks the one rule that spans two options. Times for keys,
 * pictures and --until all go through parse_seconds, so they are written the same way.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <span>

#include "platform/option_reader.h"
#include "platform/virtual/virtual_host.h"
#include "video_format.h"

namespace veldorin::render {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Digits from `at` on; how many.
std::size_t digits(const std::string& text, std::size_t& at) {
  // Moves past the run, so that the caller goes on at the first character that is no digit; zero
  // means it stayed where it was.
  const std::size_t from = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at - from;
}

// Splits at the first '=', so what follows may hold more of them: "2=a=b.png" gives 2 s and
// "a=b.png", and "2==" the key "=". On false, both results may already have been written and must
// not be used.
bool split_timed(const std::string& value, platform::Cycles& at, std::string& rest) {
  const auto eq = value.find('=');
  if (eq == std::string::npos) return false;
  rest = value.substr(eq + 1);
  return parse_seconds(value.substr(0, eq), at) && !rest.empty();
}

using Option = platform::Option<Options>;

bool set(bool& flag) {
  flag = true;
  return true;
}

bool store(std::string& into, const std::string& v) {
  into = v;
  return true;
}

bool store(std::optional<std::string>& into, const std::string& v) {
  into = v;
  return true;
}

bool take_timed_file(std::vector<TimedFile>& into, const char* option, const std::string& v,
                     std::string& error) {
  TimedFile f{};
  if (!split_timed(v, f.at, f.path)) {
    error = "bad value '" + v + "' for '" + option + "' (want T=FILE, T in seconds)";
    return false;
  }
  // Kept as typed, so that a message says "1e2" where the number would give 100.00.
  f.when = v.substr(0, v.find('='));
  into.push_back(f);
  return true;
}

std::span<const Option> option_table() {
  // Static, because the returned span only points at the rows and outlives this call.
  static constexpr Option table[] = {
      {"--dir", "DIR", "run the show in DIR, where its data files are",
       [](Options& o, const std::string& v, std::string&) { return store(o.dir, v); }},
      {"--start-time", "HH:MM:SS.cc", "the time of day at the start (default 20:00:00.00)",
       [](Options& o, const std::string& v, std::string& error) {
         o.start_hundredths = platform::parse_time_of_day(v);
         if (o.start_hundredths >= 0) return true;
         error = "bad time of day '" + v + "' (want HH:MM:SS.cc)";
         return false;
       }},
      {"--key", "T=KEY", "KEY pressed at show time T (KEY below); repeatable",
       [](Options& o, const std::string& v, std::string& error) {
         TimedKey k{};
         std::string name;
         if (split_timed(v, k.at, name) && parse_key_name(name, k.code, k.scan)) {
           o.keys.push_back(k);
           return true;
         }
         error = "bad key '" + v + "' (want T=KEY)";
         return false;
       }},
      {"--stdin", "FILE", "the show's standard input, read as the show asks",
       [](Options& o, const std::string& v, std::string&) { return store(o.stdin_file, v); }},
      {"--snapshot", "T=FILE", "the screen at T as a 320 x 200 PNG; repeatable",
       [](Options& o, const std::string& v, std::string& error) {
         return take_timed_file(o.snapshots, "--snapshot", v, error);
       }},
      {"--dump", "T=FILE", "the screen at T: 64000 indexes, 768 bytes of colours",
       [](Options& o, const std::string& v, std::string& error) {
         return take_timed_file(o.dumps, "--dump", v, error);
       }},
      {"--trace", "FILE", "the show's events as JSON lines",
       [](Options& o, const std::string& v, std::string&) { return store(o.trace_file, v); }},
      {"--wav", "FILE", "the sound, 16-bit mono at 48 kHz",
       [](Options& o, const std::string& v, std::string&) { return store(o.wav_file, v); }},
      {"--video", "FILE", "the show with sound: .mp4 .m4v .mov .mkv .webm .gif",
       [](Options& o, const std::string& v, std::string& error) {
         // Later code dereferences video_format_for for this name without a test, in parse_options
         // and in Outputs::start, and relies on this row having refused a name without a format.
         if (video_format_for(v)) return store(o.video_file, v);
         error = "cannot make a video named '" + v +
                 "': the name must end in .mp4, .m4v, .mov, .mkv, .webm or .gif";
         return false;
       }},
      {"--frames", "DIR", "every frame as a PNG, into a new or empty folder",
       [](Options& o, const std::string& v, std::string&) { return store(o.frames_dir, v); }},
      {"--scale", "N", "video and frame pixels N wide, 1.2 N tall (1-8, 4)",
       [](Options& o, const std::string& v, std::string& error) {
         if (const auto scale = platform::whole_number(v, 1, MAX_SCALE)) {
           o.scale = static_cast<int>(*scale);
           return true;
         }
         error = "bad scale '" + v + "' (want a whole number from 1 to " +
                 std::to_string(MAX_SCALE) + ")";
         return false;
       }},
      {"--force", "", "replace outputs that are read-only",
       [](Options& o, const std::string&, std::string&) { return set(o.force); }},
      {"--square-pixels", "", "leave out the 1.2 of --scale",
       [](Options& o, const std::string&, std::string&) { return set(o.square_pixels); }},
      {"--crop", "band", "video and frames of rows 50-149 only (none: all)",
       [](Options& o, const std::string& v, std::string& error) {
         if (v == "band" || v == "none") {
           o.crop_band = v == "band";
           return true;
         }
         error = "bad crop '" + v + "' for '--crop' (want band or none)";
         return false;
       }},
      {"--fps", "RATE", "video and frame rate (60, 29.97, 30000/1001; show)",
       [](Options& o, const std::string& v, std::string& error) {
         FrameRate rate;
         if (parse_frame_rate(v, rate)) {
           o.fps = rate;
           return true;
         }
         error = "bad rate '" + v + "' for '--fps' (want frames a second from " +
                 std::to_string(MIN_FPS) + " to " + std::to_string(MAX_FPS) +
                 ", as 60, 29.97 or 30000/1001, or show)";
         return false;
       }},
      {"--until", "T", "end the show at T as closing the window would",
       [](Options& o, const std::string& v, std::string& error) {
         platform::Cycles at = 0;
         if (parse_seconds(v, at)) {
           o.until = at;
           return true;
         }
         error = "bad time '" + v + "' for '--until' (want seconds)";
         return false;
       }},
      {"--loop", "N", "the show N times back to back, each from its start",
       [](Options& o, const std::string& v, std::string& error) {
         if (const auto runs = platform::whole_number(v, 1, MAX_RUNS)) {
           o.runs = *runs;
           return true;
         }
         error = platform::bad_number("count", v, "--loop", 1, MAX_RUNS);
         return false;
       }},
      {"--console", "",
       "an interactive console (unless --stdin): a fatal\n"
       "                          report asks for a key",
       [](Options& o, const std::string&, std::string&) { return set(o.console); }},
      {"--quiet", "", "no progress line while a video or frames are made",
       [](Options& o, const std::string&, std::string&) { return set(o.quiet); }},
      {"--help", "", "show this and end",
       [](Options& o, const std::string&, std::string&) { return set(o.help); }},
      {"--version", "", "show the version and end",
       [](Options& o, const std::string&, std::string&) { return set(o.version); }},
  };
  return table;
}

}  // namespace

// Walks the text once (digits, a point with digits, an exponent) and lets strtod convert it only
// when the walk ends at the end of the text. The result is written on success alone.
bool parse_seconds(const std::string& text, platform::Cycles& at) {
  // The whole grammar is checked here: strtod alone would take blanks in front, hexadecimal,
  // "inf" and "nan".
  std::size_t i = 0;
  const std::size_t whole = digits(text, i);
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits(text, i);
  }
  // One digit on either side of the point is enough: "2." and ".5" pass, "." and an empty text do
  // not.
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // strtod would read "1e" or "1e+" as 1 and stop before the e, so an exponent without digits is
    // refused here.
    if (digits(text, i) == 0) return false;
  }
  if (i != text.size()) return false;
  // strtod sets errno on a range error but does not clear it otherwise, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double seconds = std::strtod(text.c_str(), nullptr);
  // ERANGE comes for "1e400" and "1e-400" alike. The bound itself passes, so "1e6" is taken and
  // "1000001" is not.
  if (errno == ERANGE || !(seconds <= 1e6)) return false;
  at = platform::seconds_to_cycles(seconds);
  return true;
}

std::string usage_text() {
  std::string text =
      "usage: veldorin-render [OPTION]...\n"
      "Runs the show on the virtual host and writes what is asked of it.\n\n";
  for (const Option& entry : option_table()) {
    std::string head = "  " + std::string(entry.name);
    if (!entry.value.empty()) head += " " + std::string(entry.value);
    // The help starts at column 26 where the head leaves room: "  --dir DIR" is 11 long and gets
    // 15 blanks. "  --start-time HH:MM:SS.cc" is exactly 26, so it takes the other branch, where
    // two blanks keep it off its help. The second line of the --console help is indented by hand
    // to match this number.
    if (head.size() < 26)
      head.resize(26, ' ');
    else
      head += "  ";
    text += head + std::string(entry.help) + "\n";
  }
  text +=
      "\nT is show time in seconds (2, 0.5, 1e2). KEY is esc, enter, tab, space,\n"
      "backspace, a printable character, or up, down, left, right, home, end, pgup,\n"
      "pgdn, ins, del, f1..f12. Each output goes to a file of its own. Exit status:\n"
      "the show's (0), 2 for a usage error, 3 when an output could not be written.\n";
  return text;
}

bool parse_key_name(const std::string& name, std::uint8_t& code, std::uint8_t& scan) {
  // Each pair is a character code and a scan code, one of them zero: keys with a character have
  // scan 0, the others code 0. F11 and F12 are listed because they do not follow on from F10: 0x3A
  // + 11 would be 0x45, not 0x85.
  static const std::map<std::string, std::pair<int, int>> named = {
      {"esc", {27, 0}},      {"enter", {13, 0}},  {"tab", {9, 0}},     {"space", {32, 0}},
      {"backspace", {8, 0}}, {"up", {0, 0x48}},   {"down", {0, 0x50}}, {"left", {0, 0x4B}},
      {"right", {0, 0x4D}},  {"home", {0, 0x47}}, {"end", {0, 0x4F}},  {"pgup", {0, 0x49}},
      {"pgdn", {0, 0x51}},   {"ins", {0, 0x52}},  {"del", {0, 0x53}},  {"f11", {0, 0x85}},
      {"f12", {0, 0x86}},
  };
  // Tested first, so "f" is the letter and not the start of a function key. A lone blank (32) is
  // taken like "space", and a byte above 126 fails the test whether char is signed or not.
  if (name.size() == 1 && name[0] >= 32 && name[0] <= 126) {
    code = static_cast<std::uint8_t>(name[0]);
    scan = 0;
    return true;
  }
  if (auto it = named.find(name); it != named.end()) {
    code = static_cast<std::uint8_t>(it->second.first);
    scan = static_cast<std::uint8_t>(it->second.second);
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    const int n = std::atoi(name.c_str() + 1);
    // atoi reads "f1x" and "f01" as 1, so the name is built again from the number and must match.
    // "f10" gives 0x44.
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
  if (!platform::read_options(option_table(), argc, argv, o, error)) return std::nullopt;
  // Checked after the options are read, so --fps and --video may come in either order. The
  // comparison is multiplied out to stay in whole numbers: 30000/1001 asks 30000 > 50050 and
  // passes, 60/1 asks 60 > 50 and is refused. Without --fps there is nothing to check, as
  // Outputs::start picks the GIF's rate itself.
  if (o.fps && o.video_file && video_format_for(*o.video_file)->codec == VideoCodec::gif &&
      o.fps->numerator > GIF_MAX_FPS * o.fps->denominator) {
    error = "a GIF plays at most " + std::to_string(GIF_MAX_FPS) +
            " frames a second (its frame times are whole hundredths): give --fps " +
            std::to_string(GIF_MAX_FPS) + " or less";
    return std::nullopt;
  }
  return o;
}

}  // namespace veldorin::render
