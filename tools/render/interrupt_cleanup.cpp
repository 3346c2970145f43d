#include "interrupt_cleanup.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace veldorin::render {
namespace {

// The trace, the sound, a picture and the video's two stages at once, with room to spare.
constexpr std::size_t SLOTS = 8;
constexpr std::size_t LONGEST = 4096;

// Read by the handler, so plain memory changed only with the signals blocked.
std::array<std::array<char, LONGEST>, SLOTS> slots{};
std::array<volatile sig_atomic_t, SLOTS> used{};
std::array<volatile sig_atomic_t, SLOTS> children{};  // 0: free
bool installed = false;

constexpr std::array<int, 3> ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

void remove_and_end(int signal_number) {
  // A helper still writing would make its file again after it was removed.
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (children[i] > 0) {
      ::kill(static_cast<pid_t>(children[i]), SIGKILL);
      ::waitpid(static_cast<pid_t>(children[i]), nullptr, 0);
    }
  }
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (used[i]) ::unlink(slots[i].data());
  }
  // End as the signal would have ended the tool, so the caller sees why.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install() {
  if (installed) return;
  installed = true;
  for (const int s : ENDING_SIGNALS) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    // A signal ignored by whoever started the tool stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (const int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : ENDING_SIGNALS) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

InterruptsHeld::~InterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

bool end_on_interrupt(pid_t child) {
  InterruptsHeld blocked;
  install();
  for (auto& slot : children) {
    if (slot != 0) continue;
    slot = static_cast<sig_atomic_t>(child);
    return true;
  }
  return false;
}

void forget_child(pid_t child) {
  InterruptsHeld blocked;
  for (auto& slot : children) {
    if (slot == static_cast<sig_atomic_t>(child)) slot = 0;
  }
}

bool remove_on_interrupt(const std::string& path) {
  if (path.size() >= LONGEST) return false;
  InterruptsHeld blocked;
  install();
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (used[i]) continue;
    std::memcpy(slots[i].data(), path.c_str(), path.size() + 1);
    used[i] = 1;
    return true;
  }
  return false;
}

void forget_temporary(const std::string& path) {
  InterruptsHeld blocked;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (used[i] && path == slots[i].data()) used[i] = 0;
  }
}

}  // namespace veldorin::render
