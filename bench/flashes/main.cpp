// veldorin-flash-bench: the photosensitivity guideline's flash rules (see flash_rules.h) over a
// folder of the render tool's frames (frame-000000.png on, every frame of the whole screen, at
// the display's rate unless --fps says otherwise). Prints the figures of the worst second as
// key=value lines and, with --seconds, a line for each second of the show. Exit status 0 when no
// second exceeds the threshold, 1 when one does, 2 for a usage error or a picture that cannot be
// read.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "flash_rules.h"
#include "platform/option_reader.h"

namespace fs = std::filesystem;
using namespace veldorin::flashes;

namespace {

// The display's own rate, 25175000 / 359200 frames a second.
constexpr double DISPLAY_RATE_HZ = 25175000.0 / 359200.0;

// Printed to standard output for --help and to standard error after a usage error. The option
// texts also stand in OPTIONS, so a change belongs in both.
const char* const USAGE =
    "usage: veldorin-flash-bench [--fps RATE] [--seconds] FRAMES_DIR\n"
    "Measures the frames of veldorin-render --frames against the general-flash and\n"
    "red-flash rules (WCAG 2.3.1): flashes a second and the share of the screen.\n\n"
    "  --fps RATE   the frames' rate, as given to veldorin-render (default show)\n"
    "  --seconds    a line of figures for each second besides the worst\n";

// Takes "show", a plain number or a fraction such as 25175000/359200, which gives about 70.09. On
// failure hz may already hold the refused rate.
bool parse_rate(const std::string& text, double& hz) {
  if (text == "show") {
    hz = DISPLAY_RATE_HZ;
    return true;
  }
  char* end = nullptr;
  const double numerator = std::strtod(text.c_str(), &end);
  double denominator = 1;
  if (*end == '/') {
    const char* rest = end + 1;
    denominator = std::strtod(rest, &end);
    // A slash with no number after it, as in "60/", is refused here.
    if (end == rest) return false;
  }
  // Refuses trailing text and empty input. The denominator's test is written as a negation so that
  // a NaN fails it too.
  if (*end != '\0' || end == text.c_str() || !(denominator > 0)) return false;
  hz = numerator / denominator;
  // The range also turns away a NaN or an infinite rate, and a text such as "/2", whose numerator
  // reads as 0.
  return hz >= 1 && hz <= 240;
}

// Numbers are padded to six digits and simply grow wider beyond 999999; the buffer has room for
// the longest 64-bit frame number.
std::string frame_path(const fs::path& dir, std::int64_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(n));
  return (dir / name).string();
}

// Reads one PNG through libpng's simplified interface into rgb, resizing it to fit. On failure why
// holds libpng's message, and the size and buffer may already have changed.
bool read_rgb(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb,
              std::string& why) {
  png_image image;
  // libpng requires a cleared structure with its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    why = image.message;
    return false;
  }
  // Asks libpng to convert to three 8-bit components whatever the file stores. It must be set
  // before PNG_IMAGE_SIZE, which works from the format.
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, the layout add_picture expects.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    why = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 100 * share);
  return text;
}

// Serves moments, lengths and the rate alike, so a rate of 70.0863 prints as 70.09.
std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// Each figure is searched for by itself, so the printed moments may belong to different windows.
// The list must not be empty, since the results are dereferenced; FlashMeter::seconds() gives at
// least one window.
void print_worst(const char* kind, const std::vector<Second>& seconds, bool red, double rate_hz) {
  auto of = [red](const Second& s) -> const SecondFigures& { return red ? s.red : s.general; };
  auto worst = [&](auto key) {
    // max_element returns the first of equal values, so a tie reports the earliest window.
    return std::max_element(seconds.begin(), seconds.end(),
                            [&](const Second& a, const Second& b) { return key(a) < key(b); });
  };
  const auto most = worst([&](const Second& s) { return of(s).most_flashes; });
  const auto flashing = worst([&](const Second& s) { return of(s).flashing_share; });
  const auto over = worst([&](const Second& s) { return of(s).over_limit_share; });
  const auto field = worst([&](const Second& s) { return of(s).over_limit_field; });
  const auto large = worst([&](const Second& s) { return of(s).large_area_flashes; });
  auto at = [rate_hz](const auto& it) {
    return seconds_text(static_cast<double>(it->first_picture) / rate_hz);
  };
  const std::string k = kind;
  std::cout << k << "_most_flashes_a_second=" << of(*most).most_flashes << " at=" << at(most)
            << "\n"
            << k << "_flashing_screen_percent=" << percent(of(*flashing).flashing_share)
            << " at=" << at(flashing) << "\n"
            << k << "_over_three_screen_percent=" << percent(of(*over).over_limit_share)
            << " at=" << at(over) << "\n"
            << k << "_over_three_field_percent=" << percent(of(*field).over_limit_field)
            << " at=" << at(field) << "\n"
            << k << "_large_area_flashes_a_second=" << of(*large).large_area_flashes
            << " at=" << at(large) << "\n";
  // Windows start at every picture, so one flashing passage shows up in many of them; these totals
  // count whole seconds instead. The last second counted starts at -1 because second 0 is a real
  // one.
  std::int64_t over_seconds = 0, exceeding = 0, last_over = -1, last_exceeding = -1;
  for (const Second& s : seconds) {
    // Cut down to the whole second the window starts in: at 70.09 Hz pictures 0 to 70 belong to
    // second 0 and picture 71 to second 1. Starts only increase, so remembering the last second is
    // enough to avoid counting it twice.
    const auto second = static_cast<std::int64_t>(static_cast<double>(s.first_picture) / rate_hz);
    if (of(s).most_flashes > MOST_FLASHES_A_SECOND && second != last_over) {
      ++over_seconds;
      last_over = second;
    }
    if (of(s).exceeds() && second != last_exceeding) {
      ++exceeding;
      last_exceeding = second;
    }
  }
  std::cout << k << "_seconds_with_a_point_over_three=" << over_seconds << "\n"
            << k << "_seconds_exceeding=" << exceeding << "\n";
}

// The command line: the frames' rate, whether each second gets a line, the folder of frames.
struct Command {
  double rate_hz = DISPLAY_RATE_HZ;
  bool each_second = false;
  bool help = false;
  // The arguments that are not options; main insists on exactly one.
  std::vector<std::string> folders;
};

// Each handler stores its value in the Command and returns true, or fills in error and returns
// false to refuse it.
constexpr veldorin::platform::Option<Command> OPTIONS[] = {
    {"--fps", "RATE", "the frames' rate, as given to veldorin-render (default show)",
     [](Command& c, const std::string& v, std::string& error) {
       if (parse_rate(v, c.rate_hz)) return true;
       error = "bad rate '" + v + "' for --fps";
       return false;
     }},
    {"--seconds", "", "a line of figures for each second besides the worst",
     [](Command& c, const std::string&, std::string&) {
       c.each_second = true;
       return true;
     }},
    {"--help", "", "print this help and exit",
     [](Command& c, const std::string&, std::string&) {
       c.help = true;
       return true;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  Command command;
  std::string error;
  if (!veldorin::platform::read_options<Command>(OPTIONS, argc, argv, command, error,
                                                 &command.folders)) {
    std::cerr << "veldorin-flash-bench: " << error << "\n" << USAGE;
    return 2;
  }
  // Comes before the folder checks so that --help works without a folder.
  if (command.help) {
    std::cout << USAGE;
    return 0;
  }
  if (command.folders.empty()) {
    std::cerr << "veldorin-flash-bench: no folder of frames given\n" << USAGE;
    return 2;
  }
  if (command.folders.size() > 1) {
    std::cerr << "veldorin-flash-bench: one folder of frames at a time, not '" << command.folders[0]
              << "' and '" << command.folders[1] << "'\n"
              << USAGE;
    return 2;
  }
  const double rate_hz = command.rate_hz;
  const bool each_second = command.each_second;
  const std::string& dir = command.folders.front();

  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  std::string why;
  // Checked apart from reading, so that an empty or wrong folder gets a hint on how to make the
  // frames.
  if (!fs::exists(frame_path(dir, 0))) {
    std::cerr << "veldorin-flash-bench: no " << frame_path(dir, 0)
              << " (make the frames with veldorin-render --frames DIR)\n";
    return 2;
  }
  // The first frame is read before the loop because the meter needs its size.
  if (!read_rgb(frame_path(dir, 0), width, height, rgb, why)) {
    std::cerr << "veldorin-flash-bench: cannot read " << frame_path(dir, 0) << ": " << why << "\n";
    return 2;
  }
  FlashMeter meter(width, height, rate_hz);
  // Frame 0 is already in rgb, so the reading and the checks start at frame 1.
  for (std::int64_t n = 0;; ++n) {
    const std::string path = frame_path(dir, n);
    // The first number without a file ends the sequence, so frames after a gap are not measured.
    if (n > 0 && !fs::exists(path)) break;
    int w = 0, h = 0;
    if (n > 0 && !read_rgb(path, w, h, rgb, why)) {
      std::cerr << "veldorin-flash-bench: cannot read " << path << ": " << why << "\n";
      return 2;
    }
    // Must come before add_picture, which takes only a pointer and reads as many bytes as the
    // first frame's size calls for.
    if (n > 0 && (w != width || h != height)) {
      std::cerr << "veldorin-flash-bench: " << path << " is " << w << " x " << h << ", not "
                << width << " x " << height << " as the first frame\n";
      return 2;
    }
    meter.add_picture(rgb.data());
  }
  const auto seconds = meter.seconds();

  std::cout << "pictures=" << meter.pictures() << " ("
            << seconds_text(static_cast<double>(meter.pictures()) / rate_hz) << " s at "
            << seconds_text(rate_hz) << " a second, " << meter.window_pictures()
            << " in each second)\n"
            << "picture=" << width << "x" << height << " field=" << meter.field_width() << "x"
            << meter.field_height()
            << " (the 10-degree field: 341 x 256 of the picture filling a 1024 x 768 screen)\n";
  print_worst("general", seconds, false, rate_hz);
  print_worst("red", seconds, true, rate_hz);
  // One window of either kind with a quarter of a field over the limit is enough to exceed.
  const bool exceeds = std::any_of(seconds.begin(), seconds.end(), [](const Second& s) {
    return s.general.exceeds() || s.red.exceeds();
  });
  std::cout << "verdict=" << (exceeds ? "exceeds" : "passes") << "\n";

  if (each_second) {
    // Each second's worst window: the most flashes at a point, the screen flashing at all and more
    // than three times, the most of a field flashing more than three times; general, then red.
    std::cout << "second most flashing% over3% over3field% | red: most flashing% over3% "
                 "over3field%\n";
    std::size_t i = 0;
    while (i < seconds.size()) {
      const auto second =
          static_cast<std::int64_t>(static_cast<double>(seconds[i].first_picture) / rate_hz);
      SecondFigures g, r;
      // The test repeats the expression that gave second, so the window at i passes it at least
      // once and the outer loop moves on.
      for (; i < seconds.size() &&
             static_cast<std::int64_t>(static_cast<double>(seconds[i].first_picture) / rate_hz) ==
                 second;
           ++i) {
        // The same maxima for both kinds. Each figure is kept by itself, so one printed line may
        // combine several windows of its second.
        for (auto [into, from] :
             {std::pair{&g, &seconds[i].general}, std::pair{&r, &seconds[i].red}}) {
          into->most_flashes = std::max(into->most_flashes, from->most_flashes);
          into->flashing_share = std::max(into->flashing_share, from->flashing_share);
          into->over_limit_share = std::max(into->over_limit_share, from->over_limit_share);
          into->over_limit_field = std::max(into->over_limit_field, from->over_limit_field);
        }
      }
      std::cout << second << " " << g.most_flashes << " " << percent(g.flashing_share) << " "
                << percent(g.over_limit_share) << " " << percent(g.over_limit_field) << " | "
                << r.most_flashes << " " << percent(r.flashing_share) << " "
                << percent(r.over_limit_share) << " " << percent(r.over_limit_field) << "\n";
    }
  }
  return exceeds ? 1 : 0;
}
