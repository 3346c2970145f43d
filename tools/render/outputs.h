// Everything a render run writes besides the show's own standard output: the trace, the pictures
// and dumps taken at their moments, the sound, the video and the frames. Each failure is told once,
// in one line that names the output, and the run still writes the others.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "frame_folder.h"
#include "frame_rate.h"
#include "options.h"
#include "output_file.h"
#include "platform/virtual/virtual_host.h"
#include "progress_bar.h"
#include "video_writer.h"

namespace veldorin::render {

// A usage error when two outputs name one file (the same device and inode, or for names not yet
// there the same place once links are followed): the one written last would win. Character
// devices (/dev/null, a terminal) may take several. Empty when all are distinct.
std::string shared_output_file(const Options& options);

// A usage error when an output names what the show reads: a data file of the current folder (the
// show's data folder by now), the folder itself, or the file --stdin opened as `stdin_fd` (-1
// without it). Empty when none does.
std::string output_naming_input(const Options& options, int stdin_fd);

class Outputs {
 public:
  // `options` with absolute paths; `ffmpeg` as find_program found it; `progress` may be none.
  Outputs(const Options& options, std::string ffmpeg, ProgressBar* progress);
  ~Outputs();
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Opens the trace and starts the video and the frames; what cannot be done is told at once.
  void start(platform::VirtualHost& host);
  // A frame composed at `at`: into the video and the frames, and the pictures whose time came.
  void on_frame(platform::Cycles at, const platform::DisplaySource& source);
  // The run is over at `host.timeline_now()`: the trace, the sound, the frames and the video are
  // put in place, and the pictures whose moment never came are told.
  void finish(platform::VirtualHost& host);

  // Tells one line on standard error and fails the run.
  void tell(const std::string& line);
  bool failed() const { return failed_; }

 private:
  class TraceBuffer;

  void write_picture(const TimedFile& file, bool snapshot, const platform::DisplaySource& source);
  void write_sound(platform::VirtualHost& host);
  void finish_video(const platform::VirtualHost& host);

  Options options_;
  std::string ffmpeg_;
  ProgressBar* progress_;
  std::optional<OutputFile> trace_file_;
  std::unique_ptr<TraceBuffer> trace_buffer_;
  std::unique_ptr<std::ostream> trace_;
  std::optional<VideoWriter> video_;
  std::optional<FramePacer> video_pacer_;
  bool video_told_ = false;
  std::optional<FrameFolder> frames_;
  std::optional<FramePacer> frames_pacer_;
  bool frames_told_ = false;
  std::size_t next_snapshot_ = 0;
  std::size_t next_dump_ = 0;
  bool failed_ = false;
};

}  // namespace veldorin::render
