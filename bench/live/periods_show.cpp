// veldorin-periods-show: the whole show on the live host, as the viewer's program runs it, with
// the moment the sound card asked for each of its periods written to a file once the card closes
// (bench/live/sound_offsets.sh, tests/platform/sdl/real_sound_test.sh): the card's clock against
// the time base.
//
//   veldorin-periods-show --periods FILE [--data DIR] [--trace FILE]
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "bench/live/live_records.h"
#include "host/data_file_report.h"
#include "platform/data_folder.h"
#include "platform/live_host.h"
#include "show/show_driver.h"

namespace {

constexpr int USAGE_ERROR = 2;

int usage(const std::string& why) {
  std::cerr << "veldorin-periods-show: " << why
            << "\nusage: veldorin-periods-show --periods FILE [--data DIR] [--trace FILE]\n";
  return USAGE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> data_dir;
  std::string periods;
  veldorin::platform::LiveOptions live;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--periods" && arg != "--data" && arg != "--trace") {
      return usage("unknown option '" + std::string(arg) + "'");
    }
    if (i + 1 >= argc) return usage("option '" + std::string(arg) + "' needs a value");
    // Named relative to where the program was started: the show runs in its data folder.
    const std::string value = argv[++i];
    if (arg == "--periods") {
      periods = std::filesystem::absolute(value).string();
    } else if (arg == "--data") {
      data_dir = value;
    } else {
      live.trace_path = std::filesystem::absolute(value).string();
    }
  }
  if (periods.empty()) return usage("'--periods' is needed");
  if (!veldorin::platform::enter_data_folder("veldorin", data_dir, std::cerr, false)) {
    return USAGE_ERROR;
  }
  veldorin::tell_data_file_faults_on_stderr("veldorin", "give --data DIR");
  veldorin::bench::LiveRecords records;
  records.write_sound_periods_to(periods);
  return veldorin::platform::run_on_live_host(
      [](veldorin::platform::Host& host) { return veldorin::run_program(host); },
      [] { veldorin::end_show(); }, live, &records);
}
