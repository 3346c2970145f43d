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

#include "bench/live/live_records.h"
#include "host/data_file_report.h"
#include "platform/data_folder.h"
#include "platform/live_host.h"
#include "platform/option_reader.h"
#include "show/show_driver.h"

namespace {

constexpr int USAGE_ERROR = 2;

struct Command {
  std::optional<std::string> data_dir;
  std::string periods;
  veldorin::platform::LiveOptions live;
};

// Files are named relative to where the program was started: the show runs in its data folder.
constexpr veldorin::platform::Option<Command> OPTIONS[] = {
    {"--periods", "FILE", "write the card's periods into FILE",
     [](Command& c, const std::string& v, std::string&) {
       c.periods = std::filesystem::absolute(v).string();
       return true;
     }},
    {"--data", "DIR", "the folder of the show's data files",
     [](Command& c, const std::string& v, std::string&) {
       c.data_dir = v;
       return true;
     }},
    {"--trace", "FILE", "write the show's trace into FILE",
     [](Command& c, const std::string& v, std::string&) {
       c.live.trace_path = std::filesystem::absolute(v).string();
       return true;
     }},
};

int usage(const std::string& why) {
  std::cerr << "veldorin-periods-show: " << why
            << "\nusage: veldorin-periods-show --periods FILE [--data DIR] [--trace FILE]\n";
  return USAGE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  std::string error;
  if (!veldorin::platform::read_options<Command>(OPTIONS, argc, argv, command, error)) {
    return usage(error);
  }
  if (command.periods.empty()) return usage("'--periods' is needed");
  if (!veldorin::platform::enter_data_folder("veldorin", command.data_dir, std::cerr, false)) {
    return USAGE_ERROR;
  }
  veldorin::tell_data_file_faults_on_stderr("veldorin", "give --data DIR");
  veldorin::bench::LiveRecords records;
  records.write_sound_periods_to(command.periods);
  return veldorin::platform::run_on_live_host(
      [](veldorin::platform::Host& host) { return veldorin::run_program(host); },
      [] { veldorin::end_show(); }, command.live, &records);
}
