// veldorin-render: runs the show on the virtual host and writes what is asked of it: frames as
// PNG pictures or raw dumps, a video, a trace of events, the sound. Exit status and standard output
// are the show's.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "options.h"
#include "pending_file.h"
#include "platform/speaker_synth.h"
#include "platform/virtual/virtual_host.h"
#include "png_writer.h"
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

  platform::VirtualHost host;
  host.set_start_time(o.start_hundredths);
  for (const auto& k : o.keys) host.add_key(k.at, k.code, k.scan);
  if (o.stdin_file) {
    std::string why;
    const auto bytes = read_whole_file(*o.stdin_file, why);
    if (!bytes) {
      std::cerr << "veldorin-render: cannot read " << *o.stdin_file << ": " << why << "\n";
      return 2;
    }
    host.redirect_stdin(*bytes);
  }
  if (o.until) host.set_time_limit(*o.until);
  host.set_console_interactive(o.console_interactive);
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

  // Each picture is taken at the first frame composed at or after its time.
  auto by_time = [](const auto& a, const auto& b) { return a.at < b.at; };
  std::stable_sort(o.snapshots.begin(), o.snapshots.end(), by_time);
  std::stable_sort(o.dumps.begin(), o.dumps.end(), by_time);
  std::size_t next_snapshot = 0, next_dump = 0;
  bool write_failed = false;
  std::optional<render::VideoWriter> video;
  host.set_frame_listener([&](std::int64_t, platform::Cycles at, const platform::DisplaySource& s) {
    if (video) video->add_frame(s);
    while (next_snapshot < o.snapshots.size() && o.snapshots[next_snapshot].at <= at) {
      write_failed |= !write_snapshot(o.snapshots[next_snapshot++].path, s);
    }
    while (next_dump < o.dumps.size() && o.dumps[next_dump].at <= at) {
      write_failed |= !write_dump(o.dumps[next_dump++].path, s);
    }
  });

  std::error_code ec;
  fs::current_path(o.dir, ec);
  if (ec) {
    std::cerr << "veldorin-render: cannot enter " << o.dir << ": " << ec.message() << "\n";
    return 2;
  }
  // A video that cannot be made does not stop the run: everything else asked for is still written.
  if (o.video_file) video.emplace(*o.video_file).start();

  int status = 0;
  try {
    status = run_program(host);
  } catch (const platform::VirtualStop& stop) {
    // Stopped at --until on purpose; otherwise the run is cut short, but what it made is kept.
    if (!o.until) {
      std::cerr << "veldorin-render: " << stop.what() << "\n";
      status = 3;
    }
  }
  std::cout.flush();
  if (trace_file) {
    host.set_trace_stream(nullptr);
    trace.close();
    if (!trace || !trace_file->commit()) {
      std::cerr << "veldorin-render: cannot write " << *o.trace_file << "\n";
      status = 3;
    }
  }
  if (o.wav_file && !write_sound(*o.wav_file, host)) {
    std::cerr << "veldorin-render: cannot write " << *o.wav_file << "\n";
    status = 3;
  }
  if (video && !finish_video(*video, host)) {
    std::cerr << "veldorin-render: " << video->error() << "\n";
    status = 3;
  }
  if (write_failed) {
    std::cerr << "veldorin-render: could not write every picture\n";
    status = 3;
  }
  return status;
}
