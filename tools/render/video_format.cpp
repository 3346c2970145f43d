/*
 * Maps a file name to the codec pair and container to make, or to nothing, which parse_options
 * reports as an error.
 */
#include "video_format.h"

#include <cctype>
#include <filesystem>

namespace veldorin::render {

std::optional<VideoFormat> video_format_for(const std::string& path) {
  std::string extension;
  // Only the part from the last dot counts: "show.v2.MP4" gives ".mp4". The cast to unsigned char
  // is needed because tolower is undefined for negative values other than EOF.
  for (const char c : std::filesystem::path(path).extension().string()) {
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (extension.empty() || extension == ".mp4" || extension == ".m4v") {
    return VideoFormat{VideoCodec::h264_aac, "mp4", true};
  }
  if (extension == ".mov") return VideoFormat{VideoCodec::h264_aac, "mov", true};
  if (extension == ".mkv") return VideoFormat{VideoCodec::h264_aac, "matroska", false};
  if (extension == ".webm") return VideoFormat{VideoCodec::vp9_opus, "webm", false};
  if (extension == ".gif") return VideoFormat{VideoCodec::gif, "gif", false};
  return std::nullopt;
}

}  // namespace veldorin::render
