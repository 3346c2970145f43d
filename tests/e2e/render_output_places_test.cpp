// Every kind of output of the render tool, sent to every kind of place: a new name, a file already
// there, a link, a FIFO (written directly, as a device is), /dev/full, a full file system and a
// folder that may not be written. Where it can be written it is, whole; where it cannot, the run
// ends with status 3 and one line naming the output, the file and the reason, and whatever was at
// the name is as it was, with nothing hidden left beside it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include "support/fixtures.h"
#include "support/render_run.h"
#include "support/unprivileged.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* name;
  const char* what;  // as the failure's line names it
  std::function<std::vector<std::string>(const std::string& path)> args;
  friend void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }
};

const Kind KINDS[] = {
    {"trace", "the trace",
     [](const std::string& p) {
       return std::vector<std::string>{"--trace", p};
     }},
    {"dump", "the dump at 0.2 s",
     [](const std::string& p) {
       return std::vector<std::string>{"--dump", "0.2=" + p};
     }},
    {"snapshot", "the snapshot at 0.2 s",
     [](const std::string& p) {
       return std::vector<std::string>{"--snapshot", "0.2=" + p};
     }},
    {"sound", "the sound",
     [](const std::string& p) {
       return std::vector<std::string>{"--wav", p};
     }},
    // No extension: an MP4.
    {"video", "the video",
     [](const std::string& p) {
       return std::vector<std::string>{"--scale", "1", "--video", p};
     }},
};

enum class Place {
  new_name,
  existing_file,
  link,
  fifo,
  dev_full,
  full_file_system,
  read_only,
  private_file,  // 0600, someone else's: the new file is the same
  long_name,     // 250 bytes, the longest names but five
  read_only_file,
  read_only_file_forced,
};

struct PlaceCase {
  const char* name;
  Place place;
  const char* reason;  // in the failure's line; none when the output is written
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

const PlaceCase PLACES[] = {
    {"new", Place::new_name, nullptr},
    {"existing", Place::existing_file, nullptr},
    {"link", Place::link, nullptr},
    {"fifo", Place::fifo, nullptr},
    {"devfull", Place::dev_full, "No space left on device"},
    {"fullfs", Place::full_file_system, "No space left on device"},
    {"readonly", Place::read_only, "Permission denied"},
    {"private", Place::private_file, nullptr},
    {"longname", Place::long_name, nullptr},
    {"readonlyfile", Place::read_only_file, "it is read-only (give --force to replace it)"},
    {"readonlyforced", Place::read_only_file_forced, nullptr},
};

// Who owns the file a private place holds: someone else when the tests run as root.
uid_t private_owner() {
  return running_as_root() ? NOBODY_ID : ::getuid();
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// A small file system mounted for the test and filled to the last block, taken away after.
class FullFileSystem {
 public:
  explicit FullFileSystem(const fs::path& at) : at_(at) {
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  // Fills every block left; the files already there stay.
  void fill() {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::vector<char> block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_;
};

// Reads a FIFO to its end on a thread of its own.
class FifoReader {
 public:
  explicit FifoReader(fs::path fifo) : fifo_(std::move(fifo)) {
    thread_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_RDONLY);
      char block[65536];
      ssize_t got = 0;
      while (fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0) {
        bytes_ += static_cast<std::size_t>(got);
      }
      if (fd >= 0) ::close(fd);
      done_ = true;
    });
  }
  // Waits for the end; a reader still waiting for a writer that never came is let go.
  std::size_t bytes() {
    while (!done_) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    return bytes_;
  }
  ~FifoReader() {
    if (thread_.joinable()) bytes();
  }

 private:
  fs::path fifo_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::size_t bytes_ = 0;
};

class RenderOutputPlaces : public ::testing::TestWithParam<std::tuple<Kind, PlaceCase>> {};

TEST_P(RenderOutputPlaces, WrittenWholeOrToldInOneLineWithTheEarlierFileIntact) {
  const Kind& kind = std::get<0>(GetParam());
  const PlaceCase& place = std::get<1>(GetParam());
  const auto dir = fresh_dir(std::string("places-") + kind.name + "-" + place.name);
  fs::create_directory(dir / "data");
  write_minimal_data(dir / "data");
  const fs::path out = dir / "out";
  fs::create_directory(out);
  std::string path = (out / "out").string();
  std::optional<FullFileSystem> small;
  std::optional<FifoReader> reader;
  bool unprivileged = false;
  switch (place.place) {
    case Place::new_name:
      break;
    case Place::existing_file:
      write_bytes(out / "out", {'o', 'l', 'd'});
      break;
    case Place::link:
      write_bytes(out / "real", {'o', 'l', 'd'});
      fs::create_symlink("real", out / "out");
      break;
    case Place::fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      reader.emplace(path);
      break;
    case Place::dev_full:
      path = "/dev/full";
      break;
    case Place::full_file_system:
      small.emplace(out);
      if (!small->mounted()) GTEST_SKIP() << small->why();
      write_bytes(out / "out", {'o', 'l', 'd'});
      small->fill();
      break;
    case Place::read_only:
      write_bytes(out / "out", {'o', 'l', 'd'});
      hand_to_unprivileged_user(dir);
      fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
      unprivileged = true;
      break;
    case Place::private_file:
      write_bytes(out / "out", {'o', 'l', 'd'});
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
      ASSERT_EQ(::chown(path.c_str(), private_owner(), static_cast<gid_t>(-1)), 0);
      break;
    case Place::long_name:
      path = (out / std::string(250, 'n')).string();
      write_bytes(path, {'o', 'l', 'd'});
      break;
    case Place::read_only_file:
    case Place::read_only_file_forced:
      write_bytes(out / "out", {'o', 'l', 'd'});
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      break;
  }
  std::vector<std::string> args = {"--dir", (dir / "data").string(), "--until", "0.5"};
  if (place.place == Place::read_only_file_forced) args.push_back("--force");
  for (const auto& a : kind.args(path)) args.push_back(a);
  const std::set<std::string> before =
      place.place == Place::dev_full ? std::set<std::string>{} : names_in(out);
  const RenderRun run = run_render(args, unprivileged);
  fs::permissions(out, fs::perms::owner_all);
  ASSERT_NE(run.status, 126) << "root could not be given up";

  if (place.reason == nullptr) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    switch (place.place) {
      case Place::new_name:
      case Place::existing_file:
      case Place::long_name:
        EXPECT_GT(read_file(path).size(), 3u);
        break;
      case Place::private_file:
      case Place::read_only_file_forced: {
        EXPECT_GT(read_file(path).size(), 3u);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        const bool kept_private = place.place == Place::private_file;
        EXPECT_EQ(st.st_mode & 07777, kept_private ? 0600u : 0444u);
        if (kept_private) {
          EXPECT_EQ(st.st_uid, private_owner());
        }
        break;
      }
      case Place::link:
        EXPECT_TRUE(fs::is_symlink(out / "out"));
        EXPECT_GT(read_file(out / "real").size(), 3u);
        break;
      case Place::fifo:
        EXPECT_GT(reader->bytes(), 3u);
        EXPECT_TRUE(fs::is_fifo(out / "out"));
        break;
      default:
        break;
    }
    EXPECT_EQ(names_in(out).size(), std::max<std::size_t>(before.size(), 1))
        << "a hidden file left";
  } else {
    EXPECT_EQ(run.status, 3);
    const std::string head =
        "veldorin-render: cannot write " + std::string(kind.what) + " " + path + ": ";
    EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(place.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (place.place != Place::dev_full) {
      EXPECT_EQ(read_file(out / "out"), "old");
      EXPECT_EQ(names_in(out), before);
    }
  }
  small.reset();
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(All, RenderOutputPlaces,
                         ::testing::Combine(::testing::ValuesIn(KINDS),
                                            ::testing::ValuesIn(PLACES)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::get<1>(test.param).name;
                         });

// The frames go into a folder: on a full file system and in a folder that may not be written they
// are told the same way, and nothing is left in the place.
TEST(RenderOutputPlaces, FramesThatCannotBeWrittenAreToldAndLeaveNothing) {
  for (const Place place : {Place::full_file_system, Place::read_only}) {
    const bool full = place == Place::full_file_system;
    const auto dir = fresh_dir(full ? "frames-full" : "frames-read-only");
    fs::create_directory(dir / "data");
    write_minimal_data(dir / "data");
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::optional<FullFileSystem> small;
    if (full) {
      small.emplace(out);
      if (!small->mounted()) {
        std::cout << "full file system left out: " << small->why() << "\n";
        continue;
      }
      small->fill();
    } else {
      hand_to_unprivileged_user(dir);
      fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto before = names_in(out);
    const std::string frames = (out / "frames").string();
    const RenderRun run = run_render(
        {"--dir", (dir / "data").string(), "--until", "0.5", "--scale", "1", "--frames", frames},
        !full);
    fs::permissions(out, fs::perms::owner_all);
    ASSERT_NE(run.status, 126) << "root could not be given up";
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err.rfind("veldorin-render: cannot write the frames into " + frames + ": ", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(full ? "No space left on device" : "Permission denied"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(names_in(out), before);
    small.reset();
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace veldorin::testing
