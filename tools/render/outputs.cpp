/*
 * Checks the output names against each other and against the show's input, then writes what was
 * asked for during and after the run. start() opens the trace and starts the video and frame
 * writers, on_frame() feeds them and takes the pictures that have fallen due, and finish() commits
 * the trace, writes the sound from the host's recorded timeline, ends the frames and the video and
 * tells which pictures were never reached; they must be called in that order. A failure goes
 * through tell(), which marks the run as failed and lets the other outputs go on.
 */
#include "outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <utility>
#include <vector>

#include "platform/data_folder.h"
#include "platform/output_place.h"
#include "platform/speaker_synth.h"
#include "png_writer.h"
#include "wav_writer.h"

namespace veldorin::render {
namespace {

// Seconds of show time as the messages give them.
std::string seconds(platform::Cycles at) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                static_cast<double>(at) / static_cast<double>(platform::GENERATOR_CLOCK_HZ));
  return text;
}

std::string picture_name(const TimedFile& file, bool snapshot) {
  return std::string(snapshot ? "the snapshot" : "the dump") + " at " + file.when + " s";
}

// Raw dump: 64000 indexes, then 768 bytes of 6-bit red, green, blue.
std::vector<std::uint8_t> dump_bytes(const platform::DisplaySource& s) {
  constexpr int pixels = platform::SCREEN_PIXELS;
  // Component c of register i lies at 64000 + 3 * i + c, so the green of colour 1 is byte 64004.
  // Without a picture the dump keeps its full 64768 bytes, all zero.
  std::vector<std::uint8_t> bytes(pixels + 768, 0);
  if (s.pixels != nullptr) {
    std::copy(s.pixels, s.pixels + pixels, bytes.begin());
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) bytes[pixels + i * 3 + c] = s.registers[i][c];
    }
  }
  return bytes;
}

std::vector<std::uint8_t> snapshot_rgb(const platform::DisplaySource& s) {
  std::vector<std::uint8_t> rgb(platform::SCREEN_PIXELS * 3, 0);
  if (s.pixels != nullptr) {
    for (int i = 0; i < platform::SCREEN_PIXELS; ++i) {
      const auto& reg = s.registers[s.pixels[i]];
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = platform::expand_component(reg[c]);
    }
  }
  return rgb;
}

struct NamedOutput {
  std::string what;
  std::string path;
};

std::vector<NamedOutput> file_outputs(const Options& o) {
  std::vector<NamedOutput> all;
  if (o.trace_file) all.push_back({"--trace", *o.trace_file});
  if (o.wav_file) all.push_back({"--wav", *o.wav_file});
  if (o.video_file) all.push_back({"--video", *o.video_file});
  if (o.frames_dir) all.push_back({"--frames", *o.frames_dir});
  for (const auto& f : o.snapshots) all.push_back({"--snapshot", f.path});
  for (const auto& f : o.dumps) all.push_back({"--dump", f.path});
  return all;
}

}  // namespace

// Compares each output with those before it. Two names that both exist are the same file when
// device and inode agree, which also finds hard links; when either is still missing, the followed
// paths are compared. An empty result means no clash.
std::string shared_output_file(const Options& options) {
  struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string place;
  };
  const auto outputs = file_outputs(options);
  std::vector<Identity> seen;
  for (const auto& output : outputs) {
    Identity id;
    struct stat st {};
    if (::stat(output.path.c_str(), &st) == 0) {
      // Writing a character device twice replaces nothing: /dev/null takes any number.
      if (S_ISCHR(st.st_mode)) {
        // An empty entry keeps the two lists in step, as seen[i] is reported under the name of
        // outputs[i]; its empty place makes the loop below pass over it.
        seen.push_back({});
        continue;
      }
      id.exists = true;
      id.device = st.st_dev;
      id.inode = st.st_ino;
    }
    id.place = platform::followed_path(output.path);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const Identity& other = seen[i];
      if (other.place.empty()) continue;
      const bool same = id.exists && other.exists
                            ? id.device == other.device && id.inode == other.inode
                            : id.place == other.place;
      if (same) {
        return "'" + outputs[i].what + "' and '" + output.what + "' name the same file " +
               output.path + " (each output needs a file of its own)";
      }
    }
    seen.push_back(id);
  }
  return {};
}

std::string output_naming_input(const Options& options, int stdin_fd) {
  struct stat read_from {};
  const bool stdin_is_file =
      stdin_fd >= 0 && ::fstat(stdin_fd, &read_from) == 0 && !S_ISCHR(read_from.st_mode);
  for (const auto& output : file_outputs(options)) {
    std::string input = platform::data_input_named_by(output.path);
    struct stat st {};
    if (input.empty() && stdin_is_file && ::stat(output.path.c_str(), &st) == 0 &&
        st.st_dev == read_from.st_dev && st.st_ino == read_from.st_ino) {
      // The descriptor may be non-negative only when --stdin was given, as this reads the option's
      // file name without a test.
      input = "the file --stdin reads, " + *options.stdin_file;
    }
    if (!input.empty()) {
      return output.what + " names " + input + " (an output may not replace the show's input)";
    }
  }
  return {};
}

// The trace's stream writes into its output file, which keeps the first failure.
class Outputs::TraceBuffer : public std::streambuf {
 public:
  explicit TraceBuffer(OutputFile& file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    // No put area is ever set, so single characters arrive here one by one and OutputFile does the
    // buffering. An eof argument carries no character and is answered with success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return file_.write(&byte, 1) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // Zero makes the ostream go bad, so later writes stop there; the reason waits in the file
    // until finish() tries to commit it.
    return file_.write(s, static_cast<std::size_t>(n)) ? n : 0;
  }

 private:
  OutputFile& file_;
};

Outputs::Outputs(const Options& options, std::string ffmpeg, ProgressBar* progress)
    : options_(options), ffmpeg_(std::move(ffmpeg)), progress_(progress) {
  // Each picture is taken at the first frame composed at or after its time.
  auto by_time = [](const auto& a, const auto& b) { return a.at < b.at; };
  // Sorted, so that one index for each list is enough in on_frame() and finish(); stable, so that
  // pictures of the same time keep the order given.
  std::stable_sort(options_.snapshots.begin(), options_.snapshots.end(), by_time);
  std::stable_sort(options_.dumps.begin(), options_.dumps.end(), by_time);
}

// Defined here because destroying the trace's buffer needs TraceBuffer to be complete.
Outputs::~Outputs() = default;

void Outputs::tell(const std::string& line) {
  if (progress_ != nullptr) progress_->clear();
  std::cerr << "veldorin-render: " << line << "\n";
  failed_ = true;
}

void Outputs::start(platform::VirtualHost& host) {
  if (options_.trace_file) {
    trace_file_.emplace("the trace", *options_.trace_file);
    if (trace_file_->open()) {
      trace_buffer_ = std::make_unique<TraceBuffer>(*trace_file_);
      trace_ = std::make_unique<std::ostream>(trace_buffer_.get());
      // The host is given a bare pointer, so the stream and its buffer must live until finish()
      // takes it back.
      host.set_trace_stream(trace_.get());
    } else {
      tell(trace_file_->error());
      // Dropped, so that finish() does not commit it and tell the same failure again.
      trace_file_.reset();
    }
  }
  // A video or frames that cannot be made do not stop the run: everything else asked for is
  // still written. What stops them is told as soon as it is known.
  PictureShape shape{options_.scale, options_.square_pixels};
  if (options_.crop_band) {
    shape.first_row = BAND_FIRST_ROW;
    shape.rows = BAND_ROWS;
  }
  const FrameRate display = display_frame_rate();
  if (options_.video_file) {
    const VideoFormat format = *video_format_for(*options_.video_file);
    // A GIF takes every second frame unless told otherwise (see GIF_MAX_FPS).
    const FrameRate own = format.codec == VideoCodec::gif
                              ? FrameRate{display.numerator, display.denominator * 2}
                              : display;
    // The doubled denominator halves a GIF's rate: a display of 70/1 would become 70/2, 35 a
    // second. A rate from --fps takes the place of either.
    video_pacer_.emplace(options_.fps.value_or(own));
    video_.emplace(*options_.video_file, format, shape, video_pacer_->rate(), ffmpeg_);
    if (!video_->start()) {
      tell(video_->error());
      video_told_ = true;
    }
  }
  if (options_.frames_dir) {
    frames_pacer_.emplace(options_.fps.value_or(display));
    frames_.emplace(*options_.frames_dir, shape);
    if (!frames_->start()) {
      tell(frames_->error());
      frames_told_ = true;
    }
  }
}

void Outputs::on_frame(platform::Cycles at, const platform::DisplaySource& source) {
  if (video_) {
    // The pacer is asked once for each composed frame and answers how many pictures that frame
    // stands for: zero leaves it out, two adds it twice, which is how the video's rate can differ
    // from the display's.
    for (std::int64_t n = video_pacer_->pictures_of_next_frame(); n > 0; --n) {
      video_->add_frame(source);
    }
    if (video_->failed() && !video_told_) {
      tell(video_->error());
      video_told_ = true;
    }
  }
  if (frames_) {
    for (std::int64_t n = frames_pacer_->pictures_of_next_frame(); n > 0; --n) {
      frames_->add_frame(source);
    }
    if (!frames_told_ && frames_->failed()) {
      tell(frames_->error());
      frames_told_ = true;
    }
  }
  const auto& snapshots = options_.snapshots;
  // A loop, as several pictures may fall due at one frame: with frames at 1.99 and 2.01 s,
  // pictures asked for at 2 and 2.005 s both show the second.
  while (next_snapshot_ < snapshots.size() && snapshots[next_snapshot_].at <= at) {
    // The index moves on whether or not the write succeeds, so a picture that fails is told once
    // and not again as missed in finish().
    write_picture(snapshots[next_snapshot_++], true, source);
  }
  const auto& dumps = options_.dumps;
  while (next_dump_ < dumps.size() && dumps[next_dump_].at <= at) {
    write_picture(dumps[next_dump_++], false, source);
  }
  if (progress_ != nullptr) progress_->update(at);
}

void Outputs::write_picture(const TimedFile& file, bool snapshot,
                            const platform::DisplaySource& source) {
  OutputFile out(picture_name(file, snapshot), file.path);
  std::vector<std::uint8_t> bytes;
  if (snapshot) {
    std::string why;
    // Encoded before the file is opened, so a failure here leaves the target untouched; fail()
    // only shapes the line.
    if (!png::encode_png(platform::SCREEN_WIDTH, platform::SCREEN_HEIGHT, snapshot_rgb(source),
                         bytes, why)) {
      out.fail(why);
      tell(out.error());
      return;
    }
  } else {
    bytes = dump_bytes(source);
  }
  if (!out.open() || !out.write(bytes) || !out.commit()) tell(out.error());
}

void Outputs::write_sound(platform::VirtualHost& host) {
  OutputFile out("the sound", *options_.wav_file);
  if (!out.open() || !write_wav(out, host.recording().timeline(), host.timeline_now()) ||
      !out.commit()) {
    tell(out.error());
  }
}

// The video with the run's sound laid under it, the first sample at the moment the first frame
// was composed, so that picture and sound stay together.
void Outputs::finish_video(const platform::VirtualHost& host) {
  if (progress_ != nullptr && !video_->failed()) {
    progress_->finishing(video_->has_sound() ? "laying the sound under the video"
                                             : "finishing the video");
  }
  // The synth gets the whole run's changes first, then skips to the moment of the first frame, and
  // renders samples only when the video's finish() asks for them.
  platform::SpeakerSynth synth(WAV_SAMPLE_RATE_HZ);
  for (const auto& change : host.recording().timeline()) {
    synth.generator_change(change.at, change.divisor);
  }
  synth.skip_to(platform::blank_start_cycle(0));
  // The function refers to the local synth, so it must not be called after this method returns.
  const VideoSound sound{synth.sample_rate_hz(), [&synth](std::int16_t* out, std::size_t count) {
                           synth.render(out, count);
                         }};
  if (!video_->finish(&sound) && !video_told_) tell(video_->error());
}

void Outputs::finish(platform::VirtualHost& host) {
  if (trace_file_) {
    // Taken from the host first, since the commit closes the file the stream writes into.
    host.set_trace_stream(nullptr);
    if (!trace_file_->commit()) tell(trace_file_->error());
  }
  if (options_.wav_file) write_sound(host);
  if (frames_) {
    if (progress_ != nullptr) progress_->finishing("writing the last frames");
    if (!frames_->finish() && !frames_told_) tell(frames_->error());
  }
  if (video_) finish_video(host);
  if (progress_ != nullptr) progress_->clear();
  // A picture asked for after the show's end (its last frame) was never taken.
  const std::string ended = "the show ended before then, at " + seconds(host.timeline_now()) + " s";
  // The lists are sorted, so everything from the next index on lies after the last frame. If that
  // frame was at 12.30 s, a picture for 20 s is reported here, while one for 12 s was taken.
  for (std::size_t i = next_snapshot_; i < options_.snapshots.size(); ++i) {
    const auto& file = options_.snapshots[i];
    tell("cannot write " + picture_name(file, true) + " " + file.path + ": " + ended);
  }
  for (std::size_t i = next_dump_; i < options_.dumps.size(); ++i) {
    const auto& file = options_.dumps[i];
    tell("cannot write " + picture_name(file, false) + " " + file.path + ": " + ended);
  }
}

}  // namespace veldorin::render
