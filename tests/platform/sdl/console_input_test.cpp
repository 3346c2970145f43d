#include "platform/sdl/console_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
  const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  EXPECT_TRUE(is_terminal(tty));
  termios before{};
  ASSERT_EQ(tcgetattr(tty, &before), 0);
  {
    SingleKeyTerminal single(tty);
    termios during{};
    tcgetattr(tty, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_FALSE(single.take_key());
    ASSERT_EQ(write(master, "\x03", 1), 1);  // Ctrl-C is a key here, not the end of the process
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

}  // namespace
}  // namespace veldorin::platform
