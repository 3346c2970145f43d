#include "interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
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
std::array<std::array<char, LONGEST>, SLOTS> folders{};
std::array<volatile sig_atomic_t, SLOTS> folder_used{};
bool installed = false;

// Lock-free, so the handler may read and write them.
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Every signal whose default action ends the tool and that someone may send it: Ctrl-C and
// Ctrl-\\, a hang-up, a kill, and the user signals and the alarm, which nothing of the tool uses.
// SIGPIPE and SIGXFSZ are not among them: the tool ignores those, so that a closed pipe or a
// file grown past its limit is a failed write, told like any other.
constexpr std::array<int, 7> ENDING_SIGNALS = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGUSR1, SIGUSR2, SIGALRM};

// The kernel's directory entry as getdents64 returns it (the handler may not use opendir).
struct DirectoryEntry {
  std::uint64_t inode;
  std::int64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes the folder's entries, then the folder; only calls that are safe in a signal handler.
void remove_folder_now(const char* path) {
  for (int sweep = 0; sweep < 8 && ::rmdir(path) != 0; ++sweep) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buffer[8192];
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
        const char* name = entry->name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(fd, name, 0);
        at += entry->length;
      }
    }
    ::close(fd);
  }
}

void wait_for_creations() {
  ending = true;
  // A picture takes milliseconds to write; a writer stuck longer is not waited for.
  const timespec pause{0, 1000000};
  for (int n = 0; n < 5000 && creating.load() > 0; ++n) ::nanosleep(&pause, nullptr);
}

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
  wait_for_creations();
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (folder_used[i]) remove_folder_now(folders[i].data());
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

namespace {

bool remember(std::array<std::array<char, LONGEST>, SLOTS>& names,
              std::array<volatile sig_atomic_t, SLOTS>& taken, const std::string& path) {
  if (path.size() >= LONGEST) return false;
  InterruptsHeld blocked;
  install();
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (taken[i]) continue;
    std::memcpy(names[i].data(), path.c_str(), path.size() + 1);
    taken[i] = 1;
    return true;
  }
  return false;
}

void let_go(std::array<std::array<char, LONGEST>, SLOTS>& names,
            std::array<volatile sig_atomic_t, SLOTS>& taken, const std::string& path) {
  InterruptsHeld blocked;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    if (taken[i] && path == names[i].data()) taken[i] = 0;
  }
}

}  // namespace

bool remove_on_interrupt(const std::string& path) {
  return remember(slots, used, path);
}

void forget_temporary(const std::string& path) {
  let_go(slots, used, path);
}

bool remove_folder_on_interrupt(const std::string& path) {
  return remember(folders, folder_used, path);
}

void forget_folder(const std::string& path) {
  let_go(folders, folder_used, path);
}

CreationPass::CreationPass() {
  creating.fetch_add(1);
  granted_ = !ending.load();
  if (!granted_) creating.fetch_sub(1);
}

CreationPass::~CreationPass() {
  if (granted_) creating.fetch_sub(1);
}

}  // namespace veldorin::render
