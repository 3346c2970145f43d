// The virtual host's keyboard: the scripted keys go through the same 15-key buffer as the
// window's, each at its own moment, so a read between two presses makes room exactly as it would
// at a keyboard.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_buffer.h"
#include "platform/virtual/virtual_host.h"

namespace veldorin::platform {
namespace {

// The characters of every key waiting to be read now.
std::string read_all(VirtualHost& host) {
  std::string codes;
  for (KeyRead k = host.read_key(); k.status == KeyRead::Status::key; k = host.read_key()) {
    codes += static_cast<char>(k.codes[0]);
  }
  return codes;
}

TEST(VirtualKeys, APressIntoAFullBufferIsLostAndAReadMakesRoomForTheNext) {
  static_assert(KeyBuffer::CAPACITY == 15);
  VirtualHost host;
  const std::string first = "abcdefghijklmno";  // fills the buffer at cycle 100
  for (const char c : first) host.add_key(100, static_cast<std::uint8_t>(c));
  host.add_key(200, 'X');  // full: lost
  host.add_key(400, 'p');  // after the read at 300 took one: kept
  host.add_key(400, 'Y');  // full again: lost
  host.wait(0, 300);
  ASSERT_EQ(host.read_key().codes[0], 'a');
  host.wait(0, 500);
  EXPECT_EQ(read_all(host), first.substr(1) + "p");
  // Emptied, the buffer takes keys again; a key not yet pressed is not there to read.
  host.add_key(600, 'q');
  host.add_key(900, 'r');
  host.wait(0, 700);
  EXPECT_EQ(read_all(host), "q");
  host.wait(0, 900);
  EXPECT_EQ(read_all(host), "r");
}

TEST(VirtualKeys, TheKeyPromptIgnoresTheKeysTypedBeforeIt) {
  VirtualHost host;
  for (int k = 0; k < 20; ++k) host.add_key(10, 'a');
  host.add_key(1000, 'y');
  host.add_key(2000, 'z');
  host.wait(0, 500);
  host.wait_console_key();  // answered by 'y'; the twenty before it are gone with the buffer
  EXPECT_EQ(host.now(), 1000);
  host.wait(0, 2000);
  EXPECT_EQ(read_all(host), "z");
}

}  // namespace
}  // namespace veldorin::platform
