/*
 * Turns composed frames into numbered PNG files through a bounded queue between the run and a pool
 * of writer threads. start() checks the target and makes a temporary folder beside it, add_frame()
 * scales and queues each frame, and the writers encode and store them. The queue, the spare
 * buffers and the closing and failure flags are shared under mutex_, and one condition variable
 * wakes both sides. finish() comes after the last frame: it joins the writers, then renames the
 * folder into place or removes it.
 */
#include "frame_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "interrupt_cleanup.h"
#include "picture_scaling.h"
#include "png_writer.h"

namespace veldorin::render {
namespace {

namespace fs = std::filesystem;

// Enough pictures in hand to keep every writer busy, few enough to keep memory small.
std::size_t writer_count() {
  // hardware_concurrency() may return 0 when the count is unknown; the lower bound still gives one
  // writer.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

std::string folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Every byte written and the file closed, or false with the system's reason.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in as the reason.
      why = std::strerror(put < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    at += put;
    left -= static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

FrameFolder::FrameFolder(std::string path, PictureShape shape)
    : path_(fs::absolute(path).lexically_normal().string()), shape_(shape) {
  // "frames/" names the folder "frames".
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

// Without a finish() the pictures still queued are written first, unless the run failed, and then
// removed with the folder. The join comes first so that no writer creates a file during the
// removal.
FrameFolder::~FrameFolder() {
  stop_writers();
  remove_temporary();
}

std::string FrameFolder::file_name(std::int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}

bool FrameFolder::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

// Takes mutex_ itself, so a caller must not hold it. Waking everyone lets a blocked add_frame()
// and the idle writers see the failure and give up.
void FrameFolder::fail(const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed_) error_ = "cannot write the frames into " + path_ + ": " + why;
  failed_ = true;
  changed_.notify_all();
}

bool FrameFolder::start() {
  std::error_code ec;
  // The link itself is looked at, not its target: a symbolic link to a folder is refused as well.
  const auto status = fs::symlink_status(path_, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      fail("it is not a folder");
      return false;
    }
    if (!fs::is_empty(path_, ec) || ec) {
      fail(ec ? ec.message() : "the folder is not empty (frames go into a new or empty folder)");
      return false;
    }
  }
  const fs::path asked = path_;
  // The same parent keeps the later rename within one directory: /a/frames is filled as
  // /a/.frames.XXXXXX, with the X's replaced by mkdtemp.
  std::string name = (asked.parent_path() / ("." + asked.filename().string() + ".XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    fail("cannot make a folder in " + folder_of(asked) + ": " + std::strerror(errno));
    return false;
  }
  // As a folder made by mkdir: open to others as the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(name.c_str(), 0777 & ~mask);
  temporary_ = name;
  remove_folder_on_interrupt(temporary_);
  // Writers never take the ending signals, so the ending never waits on the thread it runs on.
  InterruptsHeld held;
  for (std::size_t n = 0; n < writer_count(); ++n)
    writers_.emplace_back([this] { write_pictures(); });
  return true;
}

void FrameFolder::add_frame(const platform::DisplaySource& source) {
  const std::int64_t frame = frames_++;
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || writers_.empty()) return;
  // Holds the run back while the writers lag: with 4 writers it waits once 8 pictures are queued.
  changed_.wait(lock, [&] { return failed_ || waiting_.size() < 2 * writers_.size(); });
  if (failed_) return;
  Picture picture{frame, {}, palette_of(source.pixels != nullptr ? source.registers : nullptr)};
  if (!spare_.empty()) {
    picture.indexes = std::move(spare_.back());
    spare_.pop_back();
  }
  // Scaling runs unlocked so the writers can go on. The room found above remains, as only this
  // method adds to the queue; it therefore needs a single calling thread.
  lock.unlock();
  if (source.pixels != nullptr) {
    scale_indexes(source.pixels, shape_, picture.indexes);
  } else {
    picture.indexes.assign(static_cast<std::size_t>(shape_.width()) * shape_.height(), 0);
  }
  lock.lock();
  waiting_.push_back(std::move(picture));
  changed_.notify_all();
}

void FrameFolder::write_pictures() {
  std::vector<std::uint8_t> encoded;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return failed_ || closing_ || !waiting_.empty(); });
    // Closing alone does not end a writer: it leaves only once the queue is empty, so finish()
    // loses no picture. A failure drops what is still queued.
    if (failed_ || waiting_.empty()) return;
    Picture picture = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    lock.unlock();
    bool written = false;
    {
      CreationPass pass;
      if (!pass) return;  // the tool is being ended
      const std::string file = temporary_ + "/" + file_name(picture.frame);
      std::string why;
      written = png::encode_indexed_png(shape_.width(), shape_.height(), picture.indexes,
                                        picture.palette, true, encoded, why) &&
                write_whole_file(file, encoded, why);
      // mutex_ is not held here, as fail() needs it; the loop then sees the failure and returns.
      if (!written) fail("cannot write " + file_name(picture.frame) + ": " + why);
    }
    lock.lock();
    spare_.push_back(std::move(picture.indexes));
  }
}

void FrameFolder::stop_writers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  for (auto& writer : writers_) writer.join();
  writers_.clear();
}

void FrameFolder::remove_temporary() {
  if (temporary_.empty()) return;
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
  // Forgotten only after the removal, so an interrupt in between still finds the folder
  // registered.
  forget_folder(temporary_);
  temporary_.clear();
}

bool FrameFolder::finish() {
  stop_writers();
  // With the writers joined, no later failure can come from them.
  bool ok = !failed();
  if (ok && frames_ == 0) {
    fail("no frame was composed");
    ok = false;
  }
  if (ok && !temporary_.empty()) {
    // Over an empty folder the rename takes its place; over anything else it fails.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      fail(errno == ENOTEMPTY || errno == EEXIST
               ? "the folder is not empty (frames go into a new or empty folder)"
               : std::strerror(errno));
      ok = false;
    } else {
      forget_folder(temporary_);
      temporary_.clear();
    }
  }
  remove_temporary();
  return ok;
}

}  // namespace veldorin::render
