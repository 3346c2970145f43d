// veldorin: the show as a viewer runs it. The show itself reads no command line: the options
// choose only where and how it is presented (the folder of its data files, a trace of it), never
// what it does.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "host/data_file_report.h"
#include "platform/data_folder.h"
#include "platform/live_host.h"
#include "platform/message_text.h"
#include "platform/option_reader.h"
#include "platform/search_path.h"
#include "platform/session_bus.h"
#include "platform/standard_output.h"
#include "platform/window_id.h"
#include "show/show_driver.h"

namespace {

constexpr int USAGE_ERROR = 2;

struct Command {
  std::optional<std::string> data_dir;
  veldorin::platform::LiveOptions live;
  bool root = false;
  bool screen_chosen = false;
  bool help = false;
  bool version = false;
};

using veldorin::platform::in_quotes;
using Option = veldorin::platform::Option<Command>;

bool set(bool& flag) {
  flag = true;
  return true;
}

constexpr Option OPTIONS[] = {
    {"--data", "DIR", "run the show in DIR, the folder of its five data files",
     [](Command& c, const std::string& v, std::string&) {
       c.data_dir = v;
       return true;
     }},
    {"--trace", "FILE", "write the show's trace events to FILE, one JSON line each",
     [](Command& c, const std::string& v, std::string&) {
       c.live.trace_path = v;
       return true;
     }},
    {"--loop", "", "start again each time the show ends by itself, until Escape",
     [](Command& c, const std::string&, std::string&) { return set(c.live.loop); }},
    {"--mute", "", "run the show in silence, without opening the sound device",
     [](Command& c, const std::string&, std::string&) { return set(c.live.mute); }},
    {"--sound", "", "play the sound (the last of --mute and --sound counts)",
     [](Command& c, const std::string&, std::string&) {
       c.live.mute = false;
       return true;
     }},
    {"--volume", "PERCENT",
     "play the sound at PERCENT of its full level, 0 to 100 (default 100; 0 plays silence"
     " through the sound device)",
     [](Command& c, const std::string& v, std::string& error) {
       const auto percent = veldorin::platform::whole_number(v, 0, 100);
       if (!percent) {
         error = veldorin::platform::bad_number("volume", v, "--volume", 0, 100);
         return false;
       }
       c.live.volume_percent = static_cast<int>(*percent);
       return true;
     }},
    {"--fullscreen", "", "start in full screen (the pointer hides while it is still)",
     [](Command& c, const std::string&, std::string&) { return set(c.live.full_screen); }},
    {"--display", "N",
     "open the window on screen N (0 is the first), sized for it; its full screen"
     " fills it",
     [](Command& c, const std::string& v, std::string& error) {
       // How many screens there are is known only once the window system is reached.
       const auto screen = veldorin::platform::whole_number(v, 0, 999);
       if (!screen) {
         error = "bad screen " + in_quotes(v) + " for '--display' (want 0 for the first, 1, ...)";
         return false;
       }
       c.live.screen = static_cast<int>(*screen);
       c.screen_chosen = true;
       return true;
     }},
    {"--integer-scale", "",
     "scale by whole numbers only, across and down (4 x 5 at 1920x1080), with black"
     " bars around",
     [](Command& c, const std::string&, std::string&) { return set(c.live.whole_number_scale); }},
    {"--window-id", "ID", "draw into the X window ID (decimal or 0x hexadecimal)",
     [](Command& c, const std::string& v, std::string& error) {
       const auto id = veldorin::platform::parse_window_id(v);
       if (!id) {
         error = "bad window id " + in_quotes(v) +
                 " for '--window-id' (want a window's id, decimal or 0x hexadecimal)";
         return false;
       }
       c.live.window_id = *id;
       return true;
     }},
    {"--root", "", "as a screen saver: XSCREENSAVER_WINDOW or the root window",
     [](Command& c, const std::string&, std::string&) { return set(c.root); }},
    {"--sync", "WHEN",
     "display: show the newest frame at each refresh (the default); show: present at the"
     " show's own 70.086 Hz, for variable-refresh displays",
     [](Command& c, const std::string& v, std::string& error) {
       if (v != "display" && v != "show") {
         error = "bad value " + in_quotes(v) + " for '--sync' (want display or show)";
         return false;
       }
       c.live.sync_to_show = v == "show";
       return true;
     }},
    {"--help", "", "print this help and exit",
     [](Command& c, const std::string&, std::string&) { return set(c.help); }},
    {"--version", "", "print the version and exit",
     [](Command& c, const std::string&, std::string&) { return set(c.version); }},
};

// Screen savers give their programs the root window in the older way, with one dash.
constexpr veldorin::platform::OptionAlias ALIASES[] = {{"-root", "--root"}};

// The help is read in a terminal of 80 columns: no line reaches the last one, where some
// terminals wrap.
constexpr std::size_t HELP_COLUMNS = 79;
constexpr std::size_t HELP_INDENT = 20;

// `text` after `left` (padded to HELP_INDENT), broken at spaces into lines of at most
// HELP_COLUMNS, the lines after the first indented as far.
void print_wrapped(std::ostream& out, std::string left, std::string_view text) {
  if (left.size() + 2 > HELP_INDENT) {
    out << left << "\n";
    left.clear();
  }
  left.resize(HELP_INDENT, ' ');
  while (!text.empty()) {
    std::size_t take = text.size();
    if (left.size() + take > HELP_COLUMNS) {
      take = text.rfind(' ', HELP_COLUMNS - left.size());
      if (take == std::string_view::npos || take == 0) take = text.find(' ');
      if (take == std::string_view::npos) take = text.size();
    }
    out << left << text.substr(0, take) << "\n";
    text.remove_prefix(take);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    left.assign(HELP_INDENT, ' ');
  }
}

void print_usage(std::ostream& out) {
  out << "usage: veldorin [--data DIR] [--trace FILE] [--loop] [--mute | --sound]\n"
         "                [--volume PERCENT] [--display N] [--integer-scale]\n"
         "                [--fullscreen | --window-id ID | --root] [--sync display|show]\n"
         "The Christmas-night show in a window; Escape ends it, F11 or Alt+Enter switches\n"
         "to full screen. Without --data it runs in the current folder, or in the\n"
         "installed data folder when the current one holds none of its files. Without\n"
         "--window-id it draws into the window XSCREENSAVER_WINDOW names, as a screen\n"
         "saver, when that is set. -root is --root, as screen savers write it.\n";
  for (const Option& option : OPTIONS) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    print_wrapped(out, left, option.help);
  }
}

// Parses the options, "--name VALUE" or "--name=VALUE"; on a usage error sets `error`.
std::optional<Command> parse(int argc, char** argv, std::string& error) {
  Command command;
  if (!veldorin::platform::read_options<Command>(OPTIONS, argc, argv, command, error, nullptr,
                                                 ALIASES)) {
    return std::nullopt;
  }
  const bool root = command.root;
  const bool screen_chosen = command.screen_chosen;
  if (command.live.full_screen && command.live.window_id != 0) {
    error =
        "'--fullscreen' and '--window-id' do not go together: the window given has its own size";
    return std::nullopt;
  }
  if (root && (command.live.full_screen || command.live.window_id != 0)) {
    error = std::string("'--root' and ") +
            (command.live.full_screen ? "'--fullscreen'" : "'--window-id'") +
            " do not go together: each names the window to draw into";
    return std::nullopt;
  }
  // Another program's window is where its owner put it.
  if (screen_chosen && (root || command.live.window_id != 0)) {
    error = std::string("'--display' and ") + (root ? "'--root'" : "'--window-id'") +
            " do not go together: the window given is on its own screen";
    return std::nullopt;
  }
  // A screen saver hands the program it starts its window this way; an id given on the command
  // line comes first, and a full screen or a screen asked for there is the show's own window.
  if (command.live.window_id == 0 && !command.live.full_screen && !screen_chosen && !command.help &&
      !command.version) {
    if (const char* named = std::getenv("XSCREENSAVER_WINDOW"); named != nullptr && *named != 0) {
      const auto id = veldorin::platform::parse_window_id(named);
      if (!id) {
        error =
            "XSCREENSAVER_WINDOW is not a window's id: " + veldorin::platform::quoted_value(named);
        return std::nullopt;
      }
      command.live.window_id = *id;
    }
  }
  command.live.root_window = root && command.live.window_id == 0;
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto command = parse(argc, argv, error);
  if (!command) {
    std::cerr << "veldorin: " << error << "\n";
    print_usage(std::cerr);
    return USAGE_ERROR;
  }
  if (command->help || command->version) {
    // Written with every write checked: a usage or version that is lost is said, with status 1.
    veldorin::platform::CheckedStandardOutput checked;
    std::ostream out(&checked);
    if (command->help) {
      print_usage(out);
    } else {
      out << "veldorin " << VELDORIN_VERSION << "\n";
    }
    if (const auto failure = veldorin::platform::standard_output_failure(); !failure.empty()) {
      std::cerr << "veldorin: cannot write the " << (command->help ? "usage" : "version")
                << " on standard output: " << failure << "\n";
      return 1;
    }
    return 0;
  }
  // A trace named relative to where the show was started stays there, whichever folder it runs in.
  veldorin::platform::LiveOptions live = command->live;
  if (!live.trace_path.empty())
    live.trace_path = std::filesystem::absolute(live.trace_path).string();
  // The show runs in its data folder from here on, and the libraries under it start programs by
  // name: none may be found there. Nor is a message bus started for it, which would outlive it.
  veldorin::platform::keep_absolute_path_entries();
  veldorin::platform::use_only_a_running_session_bus();
  // Screen savers start the show at every login, and their log would fill with the line that says
  // it runs in its installed data folder, as it is meant to.
  if (!veldorin::platform::enter_data_folder("veldorin", command->data_dir, std::cerr, false)) {
    return USAGE_ERROR;
  }
  // The trace may not take the place of what the show reads.
  if (!live.trace_path.empty()) {
    if (const auto input = veldorin::platform::data_input_named_by(live.trace_path);
        !input.empty()) {
      std::cerr << "veldorin: --trace names " << input
                << " (an output may not replace the show's input)\n";
      return USAGE_ERROR;
    }
  }
  veldorin::tell_data_file_faults_on_stderr(
      "veldorin", "run the show in the folder of its data files, or give --data DIR");
  return veldorin::platform::run_on_live_host(
      [looping = live.loop](veldorin::platform::Host& host) {
        return looping ? veldorin::run_program_loop(host, 0) : veldorin::run_program(host);
      },
      [] { veldorin::end_show(); }, live);
}
