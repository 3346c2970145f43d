// Each program's mistakes on its command line, word for word: status 2, nothing on standard
// output, the program's name and the one line that says what is wrong first on standard error,
// the usage after it. A reader that took an abbreviation, split a value wrongly or let a number
// through unchecked tells a different line here, or none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/program_command.h"
#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// Maps each program's name to the path that run hands to program_command. The preprocessor splices
// the text of program_paths.inc in between the braces, so that text has to be a list of
// initializers for the map. A name used in a Mistake needs an entry here: run looks it up with
// at(), which adds nothing for an unknown name.
const std::map<std::string, std::string> PROGRAMS = {
#include "program_paths.inc"
};

// The status stays -1 unless the program ended by exiting, so a failed fork or a death by signal
// can't be taken for the expected 2.
struct Told {
  int status = -1;
  std::string out;
  std::string err;
};

// The empty braces stand for the end-of-stream iterator. A file that can't be opened gives an
// empty string, not an error, so an empty result alone doesn't prove that the program ran; the
// status has to be checked as well.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `program` with `args`, standard input /dev/null, no screen saver's window in the
// environment; what it wrote on each stream.
Told run(const std::string& program, const std::vector<std::string>& args) {
  const fs::path dir = make_scratch_dir("usage-errors");
  // Files take the output instead of pipes, so the parent can wait for the program first and read
  // afterwards: a long usage text can't fill a pipe and block the child.
  const fs::path out = dir / "out", err = dir / "err";
  Told told;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("XSCREENSAVER_WINDOW");
    // A redirection that fails ends the child with 127, which no case here expects. It leaves by
    // _exit because exit would run the handlers and flush the buffers inherited from the test
    // process.
    if (std::freopen("/dev/null", "r", stdin) == nullptr ||
        std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr) {
      ::_exit(127);
    }
    std::vector<std::string> command = program_command(PROGRAMS.at(program), args);
    // The pointers lead into the strings of `command`, which must stay alive and unchanged until
    // execv. No shell comes between, so execv passes spaces and quotes in a word on as they are.
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // The test of pid comes first because waitpid with -1, the result of a failed fork, would wait
  // for any child at all.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    told.status = WEXITSTATUS(status);
  }
  // Both files are read after the wait, when the program has finished writing, and before the
  // folder is removed.
  told.out = read_all(out);
  told.err = read_all(err);
  fs::remove_all(dir);
  return told;
}

struct Mistake {
  std::string program;
  std::vector<std::string> args;
  std::string first_line;  // without the program's name
};

// Runs each mistake in turn and checks with EXPECT, not ASSERT, so one wrong message doesn't hide
// the results of the cases after it.
void expect_told(const std::vector<Mistake>& mistakes) {
  for (const Mistake& m : mistakes) {
    const std::string shown = m.program + " " + ::testing::PrintToString(m.args);
    const Told told = run(m.program, m.args);
    EXPECT_EQ(told.status, 2) << shown << "\n" << told.err;
    EXPECT_EQ(told.out, "") << shown;
    // Compares the whole first line, so extra words at its end fail too. Without a newline, find
    // gives npos and substr takes all of the text. For '--bogus' the line must be "veldorin:
    // unknown option '--bogus'".
    EXPECT_EQ(told.err.substr(0, told.err.find('\n')), m.program + ": " + m.first_line) << shown;
    // The newline in front makes the usage start a line of its own, below the message.
    EXPECT_NE(told.err.find("\nusage: " + m.program), std::string::npos) << shown << "\n"
                                                                         << told.err;
  }
}

// The cases pair the forms a value can take, '--volume 101' and '--volume=-1', and include a
// number too large for 64 bits, which must be told as typed. '-root' is taken with one dash but
// named '--root' in the messages, while '-root=1' is unknown as a whole.
TEST(UsageErrors, TheShowTellsEachMistakeAsBefore) {
  const std::string window_id = "(want a window's id, decimal or 0x hexadecimal)";
  expect_told({
      {"veldorin", {"--bogus"}, "unknown option '--bogus'"},
      {"veldorin", {"--vol", "5"}, "unknown option '--vol'"},
      {"veldorin", {"-root=1"}, "unknown option '-root=1'"},
      {"veldorin", {"--trace"}, "option '--trace' needs a value"},
      {"veldorin", {"--help=x"}, "option '--help' takes no value"},
      {"veldorin",
       {"--volume", "101"},
       "bad volume '101' for '--volume' (want a whole number from 0 to 100)"},
      {"veldorin",
       {"--volume=-1"},
       "bad volume '-1' for '--volume' (want a whole number from 0 to 100)"},
      {"veldorin",
       {"--volume", "99999999999999999999"},
       "bad volume '99999999999999999999' for '--volume' (want a whole number from 0 to 100)"},
      {"veldorin",
       {"--display", "one"},
       "bad screen 'one' for '--display' (want 0 for the first, 1, ...)"},
      {"veldorin", {"--window-id", "0xZZ"}, "bad window id '0xZZ' for '--window-id' " + window_id},
      {"veldorin", {"--sync=never"}, "bad value 'never' for '--sync' (want display or show)"},
      {"veldorin",
       {"--fullscreen", "--window-id", "7"},
       "'--fullscreen' and '--window-id' do not go together: the window given has its own size"},
      {"veldorin",
       {"-root", "--fullscreen"},
       "'--root' and '--fullscreen' do not go together: each names the window to draw into"},
      {"veldorin",
       {"--display=1", "--root"},
       "'--display' and '--root' do not go together: the window given is on its own screen"},
      // The first mistake on the line is the one told.
      {"veldorin",
       {"--volume", "x", "--bogus"},
       "bad volume 'x' for '--volume' (want a whole number from 0 to 100)"},
  });
}

// In the long word, two dashes and 98 letters make 100 bytes; the message keeps the first 64, the
// dashes and 62 letters, and gives the full length after them.
TEST(UsageErrors, TheRenderToolAndMakeArtTellMistakesAsTheShowDoes) {
  expect_told({
      {"veldorin-render", {"--frobnicate"}, "unknown option '--frobnicate'"},
      // A long word is cut, so that the message stays one readable line.
      {"veldorin-render",
       {"--" + std::string(98, 'x')},
       "unknown option '--" + std::string(62, 'x') + "... (100 bytes)'"},
      {"veldorin-render", {"--dir"}, "option '--dir' needs a value"},
      {"veldorin-render", {"--quiet=1"}, "option '--quiet' takes no value"},
      {"veldorin-render", {"--scale=9"}, "bad scale '9' (want a whole number from 1 to 8)"},
      {"veldorin-render", {"--scale", "2x"}, "bad scale '2x' (want a whole number from 1 to 8)"},
      {"veldorin-render",
       {"--loop", "0"},
       "bad count '0' for '--loop' (want a whole number from 1 to 100000)"},
      {"veldorin-render",
       {"--loop", "100001"},
       "bad count '100001' for '--loop' (want a whole number from 1 to 100000)"},
      {"veldorin-render", {"--key=esc"}, "bad key 'esc' (want T=KEY)"},
      {"make_art", {"--bogus"}, "unknown option '--bogus'"},
      {"make_art", {"--preview"}, "option '--preview' needs a value"},
      {"make_art", {}, "no folder given"},
      {"make_art",
       {"a", "--icons", "b"},
       "one folder at a time: DIR, --preview DIR or --icons DIR"},
  });
}

#ifdef VELDORIN_BENCHES_BUILT
// Compiled only where VELDORIN_BENCHES_BUILT is defined, so other builds need no bench paths in
// PROGRAMS. Counts are tried on both sides of being numbers: 'x' is none, while '1' is one but
// lies below the least count of 2.
TEST(UsageErrors, TheBenchesRefuseWhatTheyOnceReadAsZero) {
  expect_told({
      {"veldorin-soak-bench",
       {"x"},
       "bad count 'x' of runs (want a whole number from 2 to 100000)"},
      {"veldorin-soak-bench",
       {"1"},
       "bad count '1' of runs (want a whole number from 2 to 100000)"},
      {"veldorin-soak-bench", {"3", "4"}, "one count of runs at most, not '4'"},
      {"veldorin-soak-bench", {"--runs"}, "unknown option '--runs'"},
      {"veldorin-window-bench",
       {"--start", "many"},
       "bad count 'many' for '--start' (want a whole number from 1 to 1000)"},
      {"veldorin-window-bench", {"--start"}, "option '--start' needs a value"},
      {"veldorin-sound-offsets",
       {"--trace", "t", "--raw", "r", "--rate", "48k"},
       "bad rate '48k' for '--rate' (want a whole number from 8000 to 384000)"},
      {"veldorin-sound-offsets", {"--trace", "t"}, "give both --trace and --raw"},
      {"veldorin-sound-offsets", {"--list=yes"}, "option '--list' takes no value"},
      {"veldorin-flash-bench", {"--fps"}, "option '--fps' needs a value"},
      {"veldorin-flash-bench", {"a", "b"}, "one folder of frames at a time, not 'a' and 'b'"},
      {"veldorin-live-bench", {"--bogus"}, "unknown option '--bogus'"},
      {"veldorin-live-bench", {"--trace", "t"}, "'--trace' needs '--show'"},
      {"veldorin-live-bench", {"--jingle", "--show"}, "'--show' and '--jingle' do not go together"},
      {"veldorin-periods-show", {"--data", "d"}, "'--periods' is needed"},
      {"veldorin-periods-show", {"--periods"}, "option '--periods' needs a value"},
      {"veldorin-periods-show", {"--periods=p", "--sound"}, "unknown option '--sound'"},
  });
}
#endif

}  // namespace
}  // namespace veldorin::testing
