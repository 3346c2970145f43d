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

#include "platform/data_folder.h"
#include "platform/live_host.h"
#include "platform/message_text.h"
#include "platform/search_path.h"
#include "platform/session_bus.h"
#include "platform/standard_output.h"
#include "platform/window_id.h"
#include "show/show_driver.h"

namespace {

constexpr int USAGE_ERROR = 2;

struct OptionEntry {
  std::string_view name;
  std::string_view value;  // empty: the option takes none
  std::string_view help;
};

constexpr OptionEntry OPTIONS[] = {
    {"--data", "DIR", "run the show in DIR, the folder of its five data files"},
    {"--trace", "FILE", "write the show's trace events to FILE, one JSON line each"},
    {"--loop", "", "start again each time the show ends by itself, until Escape"},
    {"--mute", "", "run the show in silence, without opening the sound device"},
    {"--sound", "", "play the sound (the last of --mute and --sound counts)"},
    {"--volume", "PERCENT",
     "play the sound at PERCENT of its full level, 0 to 100 (default 100; 0 plays silence"
     " through the sound device)"},
    {"--fullscreen", "", "start in full screen (the pointer hides while it is still)"},
    {"--display", "N",
     "open the window on screen N (0 is the first), sized for it; its full screen"
     " fills it"},
    {"--integer-scale", "",
     "scale by whole numbers only, across and down (4 x 5 at 1920x1080), with black"
     " bars around"},
    {"--window-id", "ID", "draw into the X window ID (decimal or 0x hexadecimal)"},
    {"--root", "", "as a screen saver: XSCREENSAVER_WINDOW or the root window"},
    {"--sync", "WHEN",
     "display: show the newest frame at each refresh (the default); show: present at the"
     " show's own 70.086 Hz, for variable-refresh displays"},
    {"--help", "", "print this help and exit"},
    {"--version", "", "print the version and exit"},
};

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
  for (const OptionEntry& option : OPTIONS) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    print_wrapped(out, left, option.help);
  }
}

// A whole number from `low` to `high` written in decimal digits alone, as a viewer types it.
std::optional<int> whole_number(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// An option's name as messages quote it, whichever program tells them.
// A value is cut to a readable length, as every message cuts what it was given.
std::string in_quotes(std::string_view name) {
  return "'" + veldorin::platform::quoted_value(name) + "'";
}

struct Command {
  std::optional<std::string> data_dir;
  veldorin::platform::LiveOptions live;
  bool help = false;
  bool version = false;
};

// Parses the options, "--name VALUE" or "--name=VALUE"; on a usage error sets `error`.
std::optional<Command> parse(int argc, char** argv, std::string& error) {
  Command command;
  bool root = false;
  bool screen_chosen = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Screen savers give their programs the root window in the older way, with one dash.
    if (arg == "-root") arg = "--root";
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const OptionEntry* entry = nullptr;
    for (const OptionEntry& option : OPTIONS) {
      if (arg == option.name) entry = &option;
    }
    if (entry == nullptr) {
      error = "unknown option " + in_quotes(arg);
      return std::nullopt;
    }
    if (entry->value.empty() && value) {
      error = "option " + in_quotes(arg) + " takes no value";
      return std::nullopt;
    }
    if (!entry->value.empty() && !value) {
      if (i + 1 >= argc) {
        error = "option " + in_quotes(arg) + " needs a value";
        return std::nullopt;
      }
      value = argv[++i];
    }
    if (arg == "--data") {
      command.data_dir = *value;
    } else if (arg == "--trace") {
      command.live.trace_path = *value;
    } else if (arg == "--loop") {
      command.live.loop = true;
    } else if (arg == "--mute") {
      command.live.mute = true;
    } else if (arg == "--sound") {
      command.live.mute = false;
    } else if (arg == "--root") {
      root = true;
    } else if (arg == "--volume") {
      const auto percent = whole_number(*value, 0, 100);
      if (!percent) {
        error = "bad volume " + in_quotes(*value) +
                " for '--volume' (want a whole number from 0 to 100)";
        return std::nullopt;
      }
      command.live.volume_percent = *percent;
    } else if (arg == "--display") {
      // How many screens there are is known only once the window system is reached.
      const auto screen = whole_number(*value, 0, 999);
      if (!screen) {
        error =
            "bad screen " + in_quotes(*value) + " for '--display' (want 0 for the first, 1, ...)";
        return std::nullopt;
      }
      command.live.screen = *screen;
      screen_chosen = true;
    } else if (arg == "--integer-scale") {
      command.live.whole_number_scale = true;
    } else if (arg == "--fullscreen") {
      command.live.full_screen = true;
    } else if (arg == "--window-id") {
      const auto id = veldorin::platform::parse_window_id(*value);
      if (!id) {
        error = "bad window id " + in_quotes(*value) +
                " for '--window-id' (want a window's id, decimal or 0x hexadecimal)";
        return std::nullopt;
      }
      command.live.window_id = *id;
    } else if (arg == "--sync") {
      if (*value != "display" && *value != "show") {
        error = "bad value " + in_quotes(*value) + " for '--sync' (want display or show)";
        return std::nullopt;
      }
      command.live.sync_to_show = *value == "show";
    } else if (arg == "--help") {
      command.help = true;
    } else {
      command.version = true;
    }
  }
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
  veldorin::platform::tell_data_file_faults_on_stderr(
      "veldorin", "run the show in the folder of its data files, or give --data DIR");
  return veldorin::platform::run_on_live_host(
      [looping = live.loop](veldorin::platform::Host& host) {
        return looping ? veldorin::run_program_loop(host, 0) : veldorin::run_program(host);
      },
      [] { veldorin::end_show(); }, live);
}
