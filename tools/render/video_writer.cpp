#include "video_writer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "interrupt_cleanup.h"
#include "picture_scaling.h"

namespace veldorin::render {
namespace {

namespace fs = std::filesystem;

// Samples of sound lasting as long as `frames` pictures at `rate`, rounded to the nearest sample.
std::int64_t samples_for(std::int64_t frames, FrameRate rate, int rate_hz) {
  // A rate given as a fraction of large terms takes the product past 64 bits.
  __extension__ typedef __int128 Wide;
  const Wide length = Wide{frames} * rate.denominator * rate_hz;
  return static_cast<std::int64_t>((length + rate.numerator / 2) / rate.numerator);
}

// The encoders' threads: beyond a few they only wait for each other, and a render shares the
// machine with whatever else runs.
unsigned threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

std::string thread_count() {
  return std::to_string(threads());
}

// ffmpeg takes a name with the file: prefix as a plain file name, whatever its first character
// or the colons in it.
std::string file_url(const std::string& path) {
  return "file:" + path;
}

const char* codec_name(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::h264_aac:
      return "H.264 and AAC";
    case VideoCodec::vp9_opus:
      return "VP9 and Opus";
    case VideoCodec::gif:
      return "GIF";
  }
  return "it";
}

// The picture alone goes through a file of this kind before the sound is laid under it.
const char* picture_muxer(VideoCodec codec) {
  return codec == VideoCodec::vp9_opus ? "webm" : codec == VideoCodec::gif ? "gif" : "mp4";
}

std::vector<std::string> encoder_command(const std::string& ffmpeg, const VideoFormat& format,
                                         const PictureShape& shape, FrameRate rate,
                                         const std::string& picture_path) {
  const std::string size = std::to_string(shape.width()) + ":" + std::to_string(shape.height());
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y"};
  if (format.codec == VideoCodec::gif) {
    // Pictures of colour indexes with their palette, one after the other.
    args.insert(args.end(),
                {"-f", "image2pipe", "-c:v", "bmp", "-framerate", rate.fraction(), "-i", "pipe:0"});
  } else {
    // The screen's rows the picture shows, at their size: ffmpeg scales them.
    args.insert(args.end(), {"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
                             std::to_string(SCREEN_WIDTH) + "x" + std::to_string(shape.rows),
                             "-framerate", rate.fraction(), "-i", "pipe:0"});
  }
  // BT.709 in the limited range, and said so, as players assume for pictures of this size.
  const std::vector<std::string> colour = {"-pix_fmt",         "yuv420p", "-colorspace", "bt709",
                                           "-color_primaries", "bt709",   "-color_trc",  "bt709",
                                           "-color_range",     "tv"};
  const std::string scale = "scale=" + size + ":flags=neighbor:out_color_matrix=bt709:out_range=tv";
  switch (format.codec) {
    case VideoCodec::h264_aac:
      args.insert(args.end(), {"-vf", scale, "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                               "-threads", thread_count(), "-x264-params",
                               "lookahead-threads=" + std::to_string(std::max(1u, threads() / 2))});
      args.insert(args.end(), colour.begin(), colour.end());
      break;
    case VideoCodec::vp9_opus:
      args.insert(args.end(), {"-vf", scale, "-c:v", "libvpx-vp9", "-deadline", "realtime",
                               "-cpu-used", "8", "-row-mt", "1", "-tile-columns", "2", "-crf", "30",
                               "-b:v", "0", "-threads", thread_count()});
      args.insert(args.end(), colour.begin(), colour.end());
      break;
    case VideoCodec::gif:
      // Each frame comes with the screen's own 256 colours as its palette, so every colour is
      // exact and nothing is dithered; the frames are already at their size.
      args.insert(args.end(), {"-loop", "0"});
      break;
  }
  args.insert(args.end(), {"-f", picture_muxer(format.codec), file_url(picture_path)});
  return args;
}

std::vector<std::string> muxer_command(const std::string& ffmpeg, const VideoFormat& format,
                                       const std::string& picture_path,
                                       const std::string& output_path, const VideoSound* sound) {
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y"};
  if (sound == nullptr) args.push_back("-nostdin");
  args.insert(args.end(), {"-i", file_url(picture_path)});
  if (sound != nullptr) {
    args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(sound->sample_rate_hz), "-ac",
                             "1", "-i", "pipe:0"});
  }
  args.insert(args.end(), {"-map", "0:v:0", "-c:v", "copy"});
  if (sound != nullptr) {
    args.insert(args.end(), {"-map", "1:a:0"});
    if (format.codec == VideoCodec::vp9_opus) {
      args.insert(args.end(), {"-c:a", "libopus", "-b:a", "96k"});
    } else {
      // The fast coder takes a third of the default's time and is as close on square waves.
      args.insert(args.end(), {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "160k"});
    }
  }
  if (format.moves_index_to_front) args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(), {"-f", format.muxer, file_url(output_path)});
  return args;
}

}  // namespace

VideoWriter::VideoWriter(std::string path, VideoFormat format, PictureShape shape, FrameRate rate,
                         std::string ffmpeg)
    : path_(fs::absolute(path).string()),
      format_(format),
      shape_(shape),
      rate_(rate),
      ffmpeg_(std::move(ffmpeg)),
      out_("the video", path_) {}

VideoWriter::~VideoWriter() {
  std::string ignored;
  if (encoder_.running()) encoder_.finish(ignored);
  remove_temporaries();
}

bool VideoWriter::fail(const std::string& why) {
  // The helper's report names the temporary files; the user knows only the path they gave.
  std::string told = why;
  if (why.find("Unknown encoder") != std::string::npos) {
    told += std::string("; this ffmpeg cannot make ") + codec_name(format_.codec) +
            " (Debian's package \"ffmpeg\" can)";
  }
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

// A hidden file from which the finished video can be put in place (see temporary_file); empty,
// with the video failed, when none can be made.
std::string VideoWriter::hidden_file(const std::string& suffix) {
  const std::string folder = out_.temporary_folder();
  int number = 0;
  std::string name =
      temporary_file(folder, fs::path(out_.target()).filename().string(), suffix, number);
  if (name.empty()) fail("cannot make a file in " + folder + ": " + std::strerror(number));
  return name;
}

bool VideoWriter::start() {
  if (ffmpeg_.empty()) {
    return fail(
        "cannot start ffmpeg: not installed (not found on PATH); install the Debian "
        "package \"ffmpeg\"");
  }
  if (!out_.open()) {
    failed_ = true;
    error_ = out_.error();
    return false;
  }
  std::string why;
  picture_path_ = hidden_file(std::string(".") + picture_muxer(format_.codec));
  if (picture_path_.empty()) return false;
  if (!encoder_.start(encoder_command(ffmpeg_, format_, shape_, rate_, picture_path_), true, why)) {
    remove_temporaries();
    if (encoder_.not_found()) why += "; install the Debian package \"ffmpeg\"";
    return fail(why);
  }
  return true;
}

void VideoWriter::add_frame(const platform::DisplaySource& source) {
  ++frames_;
  if (failed_ || !encoder_.running()) return;
  if (format_.codec == VideoCodec::gif) {
    const auto palette = palette_of(source.pixels != nullptr ? source.registers : nullptr);
    if (source.pixels != nullptr) {
      // ffmpeg's GIF encoder gives every colour register one entry of its own table and shows
      // a register that repeats an earlier one's colour as the first entry; each pixel therefore
      // takes the first register of its colour.
      std::array<std::uint8_t, 256> first{};
      for (int i = 0; i < 256; ++i) {
        int j = 0;
        while (std::memcmp(&palette[static_cast<std::size_t>(j) * 3],
                           &palette[static_cast<std::size_t>(i) * 3], 3) != 0) {
          ++j;
        }
        first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(j);
      }
      screen_.resize(SCREEN_PIXELS);
      for (int i = 0; i < SCREEN_PIXELS; ++i) screen_[i] = first[source.pixels[i]];
      scale_indexes(screen_.data(), shape_, indexes_);
    } else {
      indexes_.assign(static_cast<std::size_t>(shape_.width()) * shape_.height(), 0);
    }
    indexed_bmp(indexes_, shape_.width(), shape_.height(), palette, feed_);
  } else {
    rgb_screen(source);
  }
  if (!encoder_.write(feed_.data(), feed_.size())) {
    // The encoder stopped reading; its own report says why.
    std::string why;
    encoder_.finish(why);
    fail("ffmpeg " + why);
  }
}

void VideoWriter::rgb_screen(const platform::DisplaySource& source) {
  feed_.assign(static_cast<std::size_t>(SCREEN_WIDTH) * static_cast<std::size_t>(shape_.rows) * 3,
               0);
  if (source.pixels != nullptr && source.registers != nullptr) {
    std::array<std::array<std::uint8_t, 3>, 256> colours{};
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c)
        colours[i][c] = platform::expand_component(source.registers[i][c]);
    }
    const std::uint8_t* shown = source.pixels + shape_.first_row * SCREEN_WIDTH;
    for (int i = 0; i < SCREEN_WIDTH * shape_.rows; ++i) {
      const auto& colour = colours[shown[i]];
      std::memcpy(&feed_[static_cast<std::size_t>(i) * 3], colour.data(), 3);
    }
  }
}

bool VideoWriter::finish(const VideoSound* sound) {
  if (!failed_) {
    std::string why;
    if (!encoder_.finish(why)) {
      fail("ffmpeg " + why);
    } else if (frames_ == 0) {
      fail("no frame was composed");
    } else if (!has_sound()) {
      put_in_place(picture_path_);
    } else {
      mux(sound);
    }
  }
  remove_temporaries();
  if (failed_) out_.abandon();
  return !failed_;
}

bool VideoWriter::put_in_place(const std::string& finished) {
  const bool ok = out_.commit_from(finished);
  if (finished == picture_path_) picture_path_.clear();
  if (finished == output_path_) output_path_.clear();
  if (!ok && !failed_) {
    failed_ = true;
    error_ = out_.error();
  }
  return ok;
}

bool VideoWriter::mux(const VideoSound* sound) {
  std::string why;
  const fs::path final_path = path_;
  output_path_ = hidden_file(final_path.extension().string());
  if (output_path_.empty()) return false;
  ChildProcess muxer;
  if (!muxer.start(muxer_command(ffmpeg_, format_, picture_path_, output_path_, sound),
                   sound != nullptr, why)) {
    return fail(why);
  }
  if (sound != nullptr) {
    // Exactly as long as the picture; little-endian whatever the machine.
    std::int64_t left = samples_for(frames_, rate_, sound->sample_rate_hz);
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
  return put_in_place(output_path_);
}

}  // namespace veldorin::render
