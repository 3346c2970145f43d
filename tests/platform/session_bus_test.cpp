#include "platform/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// A bus that is named, or that listens at the runtime folder's bus socket, is used as it is;
// without either nothing may be launched, and an empty address, a relative runtime folder or a
// plain file in the socket's place count as none.
TEST(SessionBus, OnlyARunningBusIsUsed) {
  const fs::path root = make_scratch_dir("veldorin-session-bus");
  const fs::path with_socket = root / "run";
  const fs::path with_file = root / "file";
  fs::create_directories(with_socket);
  fs::create_directories(with_file);
  std::ofstream(with_file / "bus") << "x";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (with_socket / "bus").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* named;
    std::string runtime;
    bool disabled;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", "", false},
      {"unix:path=/x", with_file.string(), false},
      {nullptr, with_socket.string(), false},
      {"", with_socket.string(), false},
      {nullptr, "", true},
      {"", "", true},
      {nullptr, with_file.string(), true},
      {nullptr, (root / "none").string(), true},
      {nullptr, "run", true},
  };
  for (const Case& c : cases) {
    const std::string runtime = c.runtime;
    const std::string got =
        platform::session_bus_address_to_set(c.named, runtime.empty() ? nullptr : runtime.c_str());
    EXPECT_EQ(got, c.disabled ? "disabled:" : "")
        << (c.named ? c.named : "(unset)") << " " << runtime;
  }
  ::close(listener);
  fs::remove_all(root);
}

}  // namespace
}  // namespace veldorin::testing
