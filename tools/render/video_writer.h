// A video of the run for sharing: every composed frame, at the display's own frame rate, scaled
// sharp (nearest neighbour) to a 4:3 picture and encoded as H.264 by ffmpeg, with the show's sound
// laid under it when there is any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/host.h"

namespace veldorin::render {

// 320 x 200 pixels shown 1.2 times as tall as wide make a 4:3 picture: four times as wide and 4.8
// times as tall, every output pixel a copy of one screen pixel.
inline constexpr int VIDEO_WIDTH = 1280;
inline constexpr int VIDEO_HEIGHT = 960;

// The show's sound, one channel of signed 16-bit samples.
struct VideoSound {
  int sample_rate_hz = 48000;
  // Writes the next `count` samples, continuing where the last call ended. The first sample
  // stands for the moment the first frame was composed.
  std::function<void(std::int16_t* out, std::size_t count)> render;
};

class VideoWriter {
 public:
  explicit VideoWriter(std::string path);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Starts the encoder. False (see error()) when it cannot; frames given later are then dropped.
  bool start();
  // The next frame, as composed; a source without pixels is a black frame.
  void add_frame(const platform::DisplaySource& source);
  // Ends the picture, lays `sound` under it (none: a silent video) and puts the file in place.
  // Nothing is left at the path when this fails.
  bool finish(const VideoSound* sound);

  // One line: what went wrong first.
  const std::string& error() const { return error_; }
  std::int64_t frames() const { return frames_; }

 private:
  bool fail(const std::string& why);
  bool mux(const VideoSound* sound);
  void remove_temporaries();

  std::string path_;
  std::string picture_path_;  // the encoded picture alone, before the sound is added
  std::string output_path_;   // the finished file, until it is renamed into place
  ChildProcess encoder_;
  std::vector<std::uint8_t> rgb_;
  std::int64_t frames_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace veldorin::render
