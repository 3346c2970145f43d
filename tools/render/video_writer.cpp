#include "video_writer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "interrupt_cleanup.h"
#include "pending_file.h"

namespace veldorin::render {
namespace {

namespace fs = std::filesystem;

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// The display's exact frame rate, as a fraction of whole numbers.
std::string frame_rate() {
  return std::to_string(platform::PIXEL_CLOCK_HZ) + "/" +
         std::to_string(platform::FRAME_PIXEL_CLOCKS);
}

// Samples of sound lasting as long as `frames` frames, rounded to the nearest sample.
std::int64_t samples_for(std::int64_t frames, int rate_hz) {
  // Whole days of frames at any usual rate stay well inside 64 bits.
  const std::int64_t clocks = frames * platform::FRAME_PIXEL_CLOCKS * rate_hz;
  return (clocks + platform::PIXEL_CLOCK_HZ / 2) / platform::PIXEL_CLOCK_HZ;
}

bool is_quicktime_family(const std::string& extension) {
  std::string e;
  for (const char c : extension)
    e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".mp4" || e == ".m4v" || e == ".mov";
}

// ffmpeg takes a name with the file: prefix as a plain file name, whatever its first character
// or the colons in it.
std::string file_url(const std::string& path) {
  return "file:" + path;
}

std::vector<std::string> encoder_command(const std::string& picture_path) {
  const std::string scale = "scale=" + std::to_string(VIDEO_WIDTH) + ":" +
                            std::to_string(VIDEO_HEIGHT) +
                            ":flags=neighbor:out_color_matrix=bt709:out_range=tv";
  return {"ffmpeg",
          "-hide_banner",
          "-loglevel",
          "error",
          "-y",
          "-f",
          "rawvideo",
          "-pixel_format",
          "rgb24",
          "-video_size",
          std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT),
          "-framerate",
          frame_rate(),
          "-i",
          "pipe:0",
          "-vf",
          scale,
          "-c:v",
          "libx264",
          "-preset",
          "medium",
          "-crf",
          "18",
          "-pix_fmt",
          "yuv420p",
          "-colorspace",
          "bt709",
          "-color_primaries",
          "bt709",
          "-color_trc",
          "bt709",
          "-f",
          "mp4",
          file_url(picture_path)};
}

std::vector<std::string> muxer_command(const std::string& picture_path,
                                       const std::string& output_path, const fs::path& final_path,
                                       const VideoSound* sound) {
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
  if (sound == nullptr) args.push_back("-nostdin");
  args.insert(args.end(), {"-i", file_url(picture_path)});
  if (sound != nullptr) {
    args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(sound->sample_rate_hz), "-ac",
                             "1", "-i", "pipe:0"});
  }
  args.insert(args.end(), {"-map", "0:v:0", "-c:v", "copy"});
  if (sound != nullptr) args.insert(args.end(), {"-map", "1:a:0", "-c:a", "aac", "-b:a", "160k"});
  const std::string extension = final_path.extension().string();
  if (is_quicktime_family(extension)) args.insert(args.end(), {"-movflags", "+faststart"});
  // A name without an extension leaves ffmpeg no way to choose the container.
  if (extension.empty()) args.insert(args.end(), {"-f", "mp4"});
  args.push_back(file_url(output_path));
  return args;
}

}  // namespace

VideoWriter::VideoWriter(std::string path) : path_(fs::absolute(path).string()) {}

VideoWriter::~VideoWriter() {
  std::string ignored;
  if (encoder_.running()) encoder_.finish(ignored);
  remove_temporaries();
}

bool VideoWriter::fail(const std::string& why) {
  // The helper's report names the temporary files; the user knows only the path they gave.
  std::string told = why;
  for (const std::string& temporary : {picture_path_, output_path_}) {
    if (temporary.empty()) continue;
    for (const std::string& name : {file_url(temporary), temporary}) {
      for (auto at = told.find(name); at != std::string::npos; at = told.find(name, at)) {
        told.replace(at, name.size(), path_);
        at += path_.size();
      }
    }
  }
  if (!failed_) error_ = "cannot write the video " + path_ + ": " + told;
  failed_ = true;
  return false;
}

void VideoWriter::remove_temporaries() {
  std::error_code ignored;
  for (const std::string& temporary : {picture_path_, output_path_}) {
    if (temporary.empty()) continue;
    fs::remove(temporary, ignored);
    forget_temporary(temporary);
  }
  picture_path_.clear();
  output_path_.clear();
}

bool VideoWriter::start() {
  std::error_code ec;
  if (fs::is_directory(path_, ec)) return fail("it is a folder");
  int error = 0;
  picture_path_ = temporary_beside(path_, ".mp4", error);
  if (picture_path_.empty()) return fail(std::strerror(error));
  std::string why;
  if (!encoder_.start(encoder_command(picture_path_), true, why)) {
    remove_temporaries();
    return fail(why);
  }
  return true;
}

void VideoWriter::add_frame(const platform::DisplaySource& source) {
  if (failed_ || !encoder_.running()) return;
  rgb_.assign(static_cast<std::size_t>(SCREEN_PIXELS) * 3, 0);
  if (source.pixels != nullptr && source.registers != nullptr) {
    std::array<std::array<std::uint8_t, 3>, 256> colours{};
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c)
        colours[i][c] = platform::expand_component(source.registers[i][c]);
    }
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
      const auto& colour = colours[source.pixels[i]];
      std::memcpy(&rgb_[static_cast<std::size_t>(i) * 3], colour.data(), 3);
    }
  }
  if (!encoder_.write(rgb_.data(), rgb_.size())) {
    // The encoder stopped reading; its own report says why.
    std::string why;
    encoder_.finish(why);
    fail("ffmpeg " + why);
    return;
  }
  ++frames_;
}

bool VideoWriter::finish(const VideoSound* sound) {
  if (!failed_) {
    std::string why;
    if (!encoder_.finish(why)) {
      fail("ffmpeg " + why);
    } else if (frames_ == 0) {
      fail("no frame was composed");
    } else {
      mux(sound);
    }
  }
  remove_temporaries();
  return !failed_;
}

bool VideoWriter::mux(const VideoSound* sound) {
  int error = 0;
  const fs::path final_path = path_;
  output_path_ = temporary_beside(path_, final_path.extension().string(), error);
  if (output_path_.empty()) return fail(std::strerror(error));
  ChildProcess muxer;
  std::string why;
  if (!muxer.start(muxer_command(picture_path_, output_path_, final_path, sound), sound != nullptr,
                   why)) {
    return fail(why);
  }
  if (sound != nullptr) {
    // Exactly as long as the picture; little-endian whatever the machine.
    std::int64_t left = samples_for(frames_, sound->sample_rate_hz);
    std::vector<std::int16_t> samples(4800);
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    while (left > 0) {
      const auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(left, static_cast<std::int64_t>(samples.size())));
      sound->render(samples.data(), count);
      for (std::size_t n = 0; n < count; ++n) {
        const auto v = static_cast<std::uint16_t>(samples[n]);
        bytes[n * 2] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[n * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
      }
      if (!muxer.write(bytes.data(), count * 2)) break;  // finish tells why
      left -= static_cast<std::int64_t>(count);
    }
  }
  if (!muxer.finish(why)) return fail("ffmpeg " + why);
  std::error_code ec;
  fs::rename(output_path_, final_path, ec);
  if (ec) return fail(ec.message());
  forget_temporary(output_path_);
  output_path_.clear();
  return true;
}

}  // namespace veldorin::render
