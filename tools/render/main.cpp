// veldorin-render: runs the show on the virtual host and writes what is asked of it: frames as
// PNG pictures or raw dumps, a video, a trace of events, the sound. Exit status and standard output
// are the show's.
#include <unistd.h>

#include <streambuf>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "ending_host.h"
#include "frame_folder.h"
#include "options.h"
#include "pending_file.h"
#include "platform/data_folder.h"
#include "platform/speaker_synth.h"
#include "png_writer.h"
#include "progress_bar.h"
#include "show/show_driver.h"
#include "video_writer.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace veldorin;

namespace {

std::string absolute(const std::string& path) {
  return fs::absolute(path).string();
}

void make_absolute(std::vector<render::TimedFile>& files) {
  for (auto& f : files) f.path = absolute(f.path);
}

// Everything in the file at `path` up to its end (a pipe's writer closing it), or nothing with the
// reason when it cannot be read: a folder, a file the user may not read.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path,
                                                         std::string& why) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(in) != 0;
  if (failed) why = std::strerror(errno);
  std::fclose(in);
  if (failed) return std::nullopt;
  return bytes;
}

// Raw dump: 64000 indexes, then 768 bytes of 6-bit red, green, blue.
bool write_dump(const std::string& path, const platform::DisplaySource& s) {
  render::PendingFile file(path);
  if (file.writing_path().empty()) return false;
  std::ofstream out(file.writing_path(), std::ios::binary);
  std::vector<char> bytes(64000 + 768, 0);
  if (s.pixels != nullptr) {
    std::copy(s.pixels, s.pixels + 64000, bytes.begin());
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) bytes[64000 + i * 3 + c] = static_cast<char>(s.registers[i][c]);
    }
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out && file.commit();
}

bool write_snapshot(const std::string& path, const platform::DisplaySource& s) {
  std::vector<std::uint8_t> rgb(64000 * 3, 0);
  if (s.pixels != nullptr) {
    for (int i = 0; i < 64000; ++i) {
      const auto& reg = s.registers[s.pixels[i]];
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = platform::expand_component(reg[c]);
    }
  }
  render::PendingFile file(path);
  return !file.writing_path().empty() && png::write_png(file.writing_path(), 320, 200, rgb) &&
         file.commit();
}

bool write_sound(const std::string& path, platform::VirtualHost& host) {
  render::PendingFile file(path);
  return !file.writing_path().empty() &&
         render::write_wav(file.writing_path(), host.recording().timeline(), host.now()) &&
         file.commit();
}

// The video with the run's sound laid under it, the first sample at the moment the first frame
// was composed, so that picture and sound stay together.
bool finish_video(render::VideoWriter& video, const platform::VirtualHost& host) {
  platform::SpeakerSynth synth(render::WAV_SAMPLE_RATE_HZ);
  for (const auto& change : host.recording().timeline()) {
    synth.generator_change(change.at, change.divisor);
  }
  synth.skip_to(platform::blank_start_cycle(0));
  const render::VideoSound sound{
      synth.sample_rate_hz(),
      [&synth](std::int16_t* out, std::size_t count) { synth.render(out, count); }};
  return video.finish(&sound);
}

// Everything of the command line that decides how the show runs, the same for every run of it.
void set_up_run(render::EndingHost& host, const render::Options& o,
                const std::optional<std::vector<std::uint8_t>>& stdin_bytes) {
  host.set_start_time(o.start_hundredths);
  for (const auto& k : o.keys) host.add_key(k.at, k.code, k.scan);
  if (stdin_bytes) host.redirect_stdin(*stdin_bytes);
  if (o.until) {
    host.set_time_limit(*o.until);
    host.end_at(*o.until);
  }
  host.set_console_interactive(o.console_interactive);
}

// How long the show runs with these options: the whole show on the virtual host without
// anything to draw or encode takes a few hundredths of a second.
platform::Cycles show_length(const render::Options& o,
                             const std::optional<std::vector<std::uint8_t>>& stdin_bytes) {
  render::EndingHost host;
  set_up_run(host, o, stdin_bytes);
  try {
    run_program(host);
  } catch (const platform::VirtualStop&) {
    // As long as it ran.
  }
  return host.now();
}

// Standard output, with the progress line taken away before the show writes a line of its own
// on the same terminal.
class ClearingOutput : public std::streambuf {
 public:
  ClearingOutput(std::streambuf* to, render::ProgressBar& progress)
      : to_(to), progress_(progress) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    progress_.clear();
    return to_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    progress_.clear();
    return to_->sputn(s, n);
  }
  int sync() override { return to_->pubsync(); }

 private:
  std::streambuf* to_;
  render::ProgressBar& progress_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = render::parse_options(argc, argv, error);
  if (!parsed) {
    std::cerr << "veldorin-render: " << error << "\n" << render::usage_text();
    return 2;
  }
  render::Options o = *parsed;
  make_absolute(o.snapshots);
  make_absolute(o.dumps);
  if (o.trace_file) o.trace_file = absolute(*o.trace_file);
  if (o.wav_file) o.wav_file = absolute(*o.wav_file);
  if (o.video_file) o.video_file = absolute(*o.video_file);
  if (o.frames_dir) o.frames_dir = absolute(*o.frames_dir);

  std::optional<std::vector<std::uint8_t>> stdin_bytes;
  if (o.stdin_file) {
    std::string why;
    const auto bytes = read_whole_file(*o.stdin_file, why);
    if (!bytes) {
      std::cerr << "veldorin-render: cannot read " << *o.stdin_file << ": " << why << "\n";
      return 2;
    }
    stdin_bytes = *bytes;
  }
  render::EndingHost host;
  set_up_run(host, o, stdin_bytes);
  host.set_console_stream(&std::cout);

  // The trace is put in place when the run is over, whatever ended it.
  std::optional<render::PendingFile> trace_file;
  std::ofstream trace;
  if (o.trace_file) {
    trace_file.emplace(*o.trace_file);
    if (!trace_file->writing_path().empty()) trace.open(trace_file->writing_path());
    if (!trace) {
      std::cerr << "veldorin-render: cannot write " << *o.trace_file << "\n";
      return 2;
    }
    host.set_trace_stream(&trace);
  }

  // Without --dir, the show's own rule chooses the folder of the data files.
  const auto dir = o.dir.empty() ? std::nullopt : std::optional<std::string>(o.dir);
  if (!platform::enter_data_folder("veldorin-render", dir, std::cerr)) return 2;
  platform::tell_data_file_faults_on_stderr("veldorin-render",
                                            "give --dir DIR, the folder of the show's data files");

  // Making a video or frames takes a while; on a terminal a line shows how far it has come.
  std::optional<render::ProgressBar> progress;
  if ((o.video_file || o.frames_dir) && !o.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(stderr, show_length(o, stdin_bytes));
  }
  std::streambuf* const standard_output = std::cout.rdbuf();
  std::optional<ClearingOutput> show_output;
  if (progress) {
    show_output.emplace(standard_output, *progress);
    std::cout.rdbuf(&*show_output);
  }
  bool output_failed = false;
  auto tell = [&](const std::string& line) {
    if (progress) progress->clear();
    std::cerr << "veldorin-render: " << line << "\n";
    output_failed = true;
  };

  // A video or frames that cannot be made do not stop the run: everything else asked for is
  // still written. What stops them is told as soon as it is known.
  const render::PictureShape shape{o.scale, o.square_pixels};
  std::optional<render::VideoWriter> video;
  bool video_told = false;
  if (o.video_file) {
    video.emplace(*o.video_file, *render::video_format_for(*o.video_file), shape);
    if (!video->start()) {
      tell(video->error());
      video_told = true;
    }
  }
  std::optional<render::FrameFolder> frames;
  bool frames_told = false;
  if (o.frames_dir) {
    frames.emplace(*o.frames_dir, shape);
    if (!frames->start()) {
      tell(frames->error());
      frames_told = true;
    }
  }

  // Each picture is taken at the first frame composed at or after its time.
  auto by_time = [](const auto& a, const auto& b) { return a.at < b.at; };
  std::stable_sort(o.snapshots.begin(), o.snapshots.end(), by_time);
  std::stable_sort(o.dumps.begin(), o.dumps.end(), by_time);
  std::size_t next_snapshot = 0, next_dump = 0;
  bool write_failed = false;
  host.set_frame_listener([&](std::int64_t, platform::Cycles at, const platform::DisplaySource& s) {
    if (video) {
      video->add_frame(s);
      if (video->failed() && !video_told) {
        tell(video->error());
        video_told = true;
      }
    }
    if (frames) {
      frames->add_frame(s);
      if (!frames_told && frames->failed()) {
        tell(frames->error());
        frames_told = true;
      }
    }
    while (next_snapshot < o.snapshots.size() && o.snapshots[next_snapshot].at <= at) {
      write_failed |= !write_snapshot(o.snapshots[next_snapshot++].path, s);
    }
    while (next_dump < o.dumps.size() && o.dumps[next_dump].at <= at) {
      write_failed |= !write_dump(o.dumps[next_dump++].path, s);
    }
    if (progress) progress->update(at);
  });

  int status = 0;
  try {
    status = run_program(host);
  } catch (const platform::VirtualStop& stop) {
    // The show waited for something that never comes: the run is cut short, but what it made is
    // kept.
    tell(stop.what());
  }
  std::cout.flush();
  std::cout.rdbuf(standard_output);
  if (trace_file) {
    host.set_trace_stream(nullptr);
    trace.close();
    if (!trace || !trace_file->commit()) tell("cannot write " + *o.trace_file);
  }
  if (o.wav_file && !write_sound(*o.wav_file, host)) tell("cannot write " + *o.wav_file);
  if (frames) {
    if (progress) progress->finishing("writing the last frames");
    if (!frames->finish() && !frames_told) tell(frames->error());
  }
  if (video) {
    if (progress && !video->failed()) {
      progress->finishing(video->has_sound() ? "laying the sound under the video"
                                             : "finishing the video");
    }
    if (!finish_video(*video, host) && !video_told) tell(video->error());
  }
  if (progress) progress->clear();
  if (write_failed) tell("could not write every picture");
  return output_failed ? 3 : status;
}
