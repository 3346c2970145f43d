// A video of the run for sharing: its pictures at a frame rate of their own (the display's, or one
// a player takes, each picture the newest frame composed by its moment; see FramePacer), scaled
// sharp (nearest neighbour) to the picture shape, encoded by ffmpeg in the kind the file name asks
// for, with the show's sound laid under it when the kind carries sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "frame_rate.h"
#include "output_file.h"
#include "picture_shape.h"
#include "platform/host.h"
#include "video_format.h"

namespace veldorin::render {

// The show's sound, one channel of signed 16-bit samples.
struct VideoSound {
  int sample_rate_hz = 48000;
  // Writes the next `count` samples, continuing where the last call ended. The first sample
  // stands for the moment the first frame was composed.
  std::function<void(std::int16_t* out, std::size_t count)> render;
};

class VideoWriter {
 public:
  // `ffmpeg`: the program that encodes, found beforehand (see find_program); empty when it is not
  // installed.
  VideoWriter(std::string path, VideoFormat format, PictureShape shape, FrameRate rate,
              std::string ffmpeg);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Starts the encoder. False (see error()) when it cannot; frames given later are then dropped.
  bool start();
  // The next picture, the screen as composed; a source without pixels is a black picture.
  void add_frame(const platform::DisplaySource& source);
  // Ends the picture, lays `sound` under it (none: a silent video) and puts the file in place
  // (into a device, by copying it). What was at the path stays as it was when this fails.
  bool finish(const VideoSound* sound);

  bool failed() const { return failed_; }
  // One line: what went wrong first.
  const std::string& error() const { return error_; }
  // Pictures given so far.
  std::int64_t frames() const { return frames_; }
  // Whether the kind of video carries sound.
  bool has_sound() const { return format_.codec != VideoCodec::gif; }

 private:
  bool fail(const std::string& why);
  bool mux(const VideoSound* sound);
  bool put_in_place(const std::string& finished);
  std::string hidden_file(const std::string& suffix);
  void remove_temporaries();
  void rgb_screen(const platform::DisplaySource& source);

  std::string path_;
  VideoFormat format_;
  PictureShape shape_;
  FrameRate rate_;
  std::string ffmpeg_;
  OutputFile out_;
  std::string picture_path_;  // the encoded picture alone, before the sound is added
  std::string output_path_;   // the finished file, until it is renamed into place
  ChildProcess encoder_;
  std::vector<std::uint8_t> feed_;     // what goes to the encoder for one frame
  std::vector<std::uint8_t> screen_;   // a GIF frame's colour indexes before scaling
  std::vector<std::uint8_t> indexes_;  // and at its size
  std::int64_t frames_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace veldorin::render
