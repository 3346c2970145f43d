#include "platform/sdl/console_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace veldorin::platform {
namespace {

TEST(ConsoleInput, EveryRedirectedInputIsKeysButTerminalsAndNothingAreNot) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_TRUE(input_is_redirected(pipe_fds[0]));

  std::string name = (std::filesystem::temp_directory_path() / "veldorin-input-XXXXXX").string();
  const int file = mkstemp(name.data());
  ASSERT_GE(file, 0);
  EXPECT_TRUE(input_is_redirected(file));

  // A socket and a device other than /dev/null are redirections too.
  int socket_fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_fds), 0);
  EXPECT_TRUE(input_is_redirected(socket_fds[0]));
  close(socket_fds[0]);
  close(socket_fds[1]);
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  EXPECT_TRUE(input_is_redirected(zero));
  close(zero);

  const int null = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(input_is_redirected(null));  // as from a desktop menu: keys come from the window
  int terminal_side = -1;
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0) {
    terminal_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    if (terminal_side >= 0) {
      EXPECT_FALSE(input_is_redirected(terminal_side));
    }
  }
  if (terminal_side >= 0) close(terminal_side);
  if (terminal >= 0) close(terminal);

  close(null);
  EXPECT_FALSE(input_is_redirected(null));  // closed
  close(file);
  unlink(name.c_str());
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(ConsoleInput, EachReadTakesOneByteAndTheEndIsReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(read_input_byte(fds[0]).status, KeyRead::Status::none);  // nothing yet: no wait
  // The literal is split because a hex escape takes in all the hex digits that follow, and 'a' is
  // one.
  ASSERT_EQ(write(fds[1],
                  "\x1b"
                  "a",
                  2),
            2);
  KeyRead k = read_input_byte(fds[0]);
  EXPECT_EQ(k.status, KeyRead::Status::key);
  EXPECT_EQ(k.length, 1);
  EXPECT_EQ(k.codes[0], 27);
  k = read_input_byte(fds[0]);
  EXPECT_EQ(k.codes[0], 'a');
  EXPECT_EQ(read_input_byte(fds[0]).status, KeyRead::Status::none);
  // A pipe ends once its last writer closes; until then an empty pipe reports none.
  close(fds[1]);
  EXPECT_EQ(read_input_byte(fds[0]).status, KeyRead::Status::end_of_input);
  EXPECT_EQ(read_input_byte(fds[0]).status, KeyRead::Status::end_of_input);
  close(fds[0]);
}

TEST(ConsoleInput, AFileIsReadToItsEndAndLeftWhereTheShowStopped) {
  std::string name = (std::filesystem::temp_directory_path() / "veldorin-input-XXXXXX").string();
  const int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "xyz", 3), 3);
  lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(read_input_byte(fd).codes[0], 'x');
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1);  // one byte per read, nothing taken ahead
  EXPECT_EQ(read_input_byte(fd).codes[0], 'y');
  EXPECT_EQ(read_input_byte(fd).codes[0], 'z');
  EXPECT_EQ(read_input_byte(fd).status, KeyRead::Status::end_of_input);
  close(fd);
  unlink(name.c_str());
}

TEST(ConsoleInput, ATerminalIsLeftAsItWasFound) {
  // A pseudo-terminal stands in for the viewer's.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  EXPECT_TRUE(is_terminal(tty));
  termios before{};
  ASSERT_EQ(tcgetattr(tty, &before), 0);
  {
    // The inner scope matters: the destructor puts the settings back, so it must run before they
    // are read again below.
    SingleKeyTerminal single(tty);
    termios during{};
    tcgetattr(tty, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_FALSE(single.take_key());
    ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C is a key here, not the end of the process
    // The byte may take a moment to cross the pseudo-terminal, so this polls for up to about a
    // second.
    for (int i = 0; i < 1000 && !single.take_key(); ++i) usleep(1000);
  }
  termios after{};
  tcgetattr(tty, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_FALSE(is_terminal(master + 1000));
  close(tty);
  close(master);
}

// A pseudo-terminal standing in for the viewer's: the side the viewer types on, and the show's.
struct PseudoTerminal {
  int master = -1;
  int tty = -1;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    tty = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (tty >= 0) close(tty);
    if (master >= 0) close(master);
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// Reads keys until `count` have come or a second has passed.
std::vector<int> keys_read(TerminalKeys& keys, std::size_t count) {
  std::vector<int> got;
  for (int i = 0; i < 1000 && got.size() < count; ++i) {
    const KeyRead k = keys.read();
    if (k.status == KeyRead::Status::key) {
      got.push_back(k.codes[0]);
    } else {
      usleep(1000);
    }
  }
  return got;
}

TEST(ConsoleInput, WhatATerminalDeliversAtOnceIsItsKeysWithoutTheEscapeSequences) {
  struct Case {
    std::string typed;
    std::vector<int> keys;
  };
  for (const Case& c : std::vector<Case>{
           {"\x1b", {27}},
           {"a", {'a'}},
           {"q\r\n", {'q', '\r', '\n'}},
           {"\x1b[A", {}},         // a cursor key
           {"\x1b[15~", {}},       // F5
           {"\x1bOP", {}},         // F1
           {"\x1b[1;5Cx", {'x'}},  // Ctrl+Right, then a letter in the same delivery
           {"\x1bx", {}},          // Alt+x
           {"ab\x1b", {'a', 'b', 27}},
           {"\x1b[", {}},  // cut off: nothing of it is a key
       }) {
    std::deque<std::uint8_t> keys;
    append_typed_keys(reinterpret_cast<const std::uint8_t*>(c.typed.data()), c.typed.size(), keys);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), c.keys) << c.typed.size();
  }
}

TEST(ConsoleInput, ATerminalGivesItsKeysKeepsItsSignalsAndIsPutBackOnEveryWayOut) {
  const PseudoTerminal pt;
  ASSERT_GE(pt.tty, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pt.tty, &before), 0);
  {
    TerminalKeys keys(pt.tty);
    termios during{};
    tcgetattr(pt.tty, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl-C still ends the show by its signal
    EXPECT_EQ(keys.fd(), pt.tty);
    EXPECT_EQ(keys.read().status, KeyRead::Status::none);
    pt.type("\x1b");
    EXPECT_EQ(keys_read(keys, 1), std::vector<int>{27});
    pt.type("\x1b[Bz");
    EXPECT_EQ(keys_read(keys, 1), std::vector<int>{'z'});

    // The fatal report's prompt holds the terminal too, inside; an end on the spot after it still
    // puts back the modes the terminal was found in.
    { SingleKeyTerminal prompt(pt.tty); }
    tcgetattr(pt.tty, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    restore_terminal_at_once();
    termios now{};
    tcgetattr(pt.tty, &now);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
  }
  termios after{};
  tcgetattr(pt.tty, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(ConsoleInput, ATerminalThatHungUpIsNoLongerWaitedOn) {
  PseudoTerminal pt;
  ASSERT_GE(pt.tty, 0);
  TerminalKeys keys(pt.tty);
  close(pt.master);
  pt.master = -1;
  for (int i = 0; i < 1000 && keys.fd() >= 0; ++i) {
    keys.read();
    usleep(1000);
  }
  EXPECT_EQ(keys.fd(), -1);
  EXPECT_EQ(keys.read().status, KeyRead::Status::none);
}

}  // namespace
}  // namespace veldorin::platform
