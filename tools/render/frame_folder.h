// Every frame of the run as a numbered PNG picture (frame-000000.png for the first frame the
// display composed, and so on, or at a rate of their own the pictures FramePacer deals out) in a
// folder, scaled and cropped as the video is. The pictures are written by a
// few threads beside the run into a hidden folder beside the one asked for, which takes its name
// only when every picture is written: a failed or interrupted run leaves nothing under it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture_shape.h"
#include "platform/host.h"

namespace veldorin::render {

class FrameFolder {
 public:
  FrameFolder(std::string path, PictureShape shape);
  ~FrameFolder();
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;

  // The folder must be new or empty. False (see error()) when the frames cannot be written;
  // frames given later are then dropped.
  bool start();
  // The next frame, as composed; a source without pixels is a black frame.
  void add_frame(const platform::DisplaySource& source);
  // Waits for the pictures and puts the folder in place. Nothing is left at the path when this
  // fails.
  bool finish();

  // One line: what went wrong first.
  const std::string& error() const { return error_; }
  bool failed() const;
  std::int64_t frames() const { return frames_; }

  // The name of picture `frame`.
  static std::string file_name(std::int64_t frame);

 private:
  struct Picture {
    std::int64_t frame;
    std::vector<std::uint8_t> indexes;
    std::array<std::uint8_t, 256 * 3> palette;
  };

  void fail(const std::string& why);
  void write_pictures();
  void stop_writers();
  void remove_temporary();

  std::string path_;
  std::string temporary_;
  PictureShape shape_;
  std::int64_t frames_ = 0;
  std::vector<std::thread> writers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Picture> waiting_;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers of pictures written, to reuse
  bool closing_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace veldorin::render
