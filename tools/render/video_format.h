// The kinds of video the render tool makes, chosen by the file name's extension.
#pragma once

#include <optional>
#include <string>

namespace veldorin::render {

enum class VideoCodec {
  h264_aac,  // H.264 in 4:2:0 and AAC: plays everywhere
  vp9_opus,  // VP9 in 4:2:0 and Opus: for the web
  gif,       // a picture of 256 colours a frame, without sound
};

struct VideoFormat {
  VideoCodec codec;
  const char* muxer;          // ffmpeg's name of the container
  bool moves_index_to_front;  // MP4 and QuickTime: the index at the front, so it plays at once
};

// By the extension, whatever its case: .mp4, .m4v, .mov, .mkv, .webm, .gif; a name without one
// is an MP4. Nothing for any other extension.
std::optional<VideoFormat> video_format_for(const std::string& path);

}  // namespace veldorin::render
