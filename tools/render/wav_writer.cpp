/*
 * Turns a timeline of generator changes into a mono 16-bit WAV file. The length is worked out from
 * `end` first, because the header carries the sizes and is written before the samples. The synth
 * then gets the whole timeline and renders it block by block.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/speaker_synth.h"

namespace veldorin::render {
namespace {

// Lowest byte first whatever the machine's own order, as WAV requires: 48000 in 4 bytes goes out
// as 80 BB 00 00.
void put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<platform::GeneratorChange>& timeline,
               platform::Cycles end) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  // Every sample that stands for a cycle before `end`.
  const std::int64_t samples = end <= 0
                                   ? 0
                                   : (end * WAV_SAMPLE_RATE_HZ + platform::GENERATOR_CLOCK_HZ - 1) /
                                         platform::GENERATOR_CLOCK_HZ;
  // The division above rounds up; an `end` of GENERATOR_CLOCK_HZ gives 48000 samples, so 96000
  // bytes.
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 + 24 + 8 of header remain.
  put(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);  // format chunk size
  put(out, 1, 2);   // PCM
  put(out, 1, 2);   // mono
  put(out, WAV_SAMPLE_RATE_HZ, 4);
  put(out, WAV_SAMPLE_RATE_HZ * 2, 4);  // bytes per second
  put(out, 2, 2);                       // bytes per frame
  put(out, 16, 2);                      // bits per sample
  out.write("data", 4);
  put(out, data_bytes, 4);

  platform::SpeakerSynth synth(WAV_SAMPLE_RATE_HZ);
  for (const auto& change : timeline) synth.generator_change(change.at, change.divisor);
  std::int16_t block[4096];
  char bytes[sizeof block];
  // The last block may be shorter; with no samples only the header is written.
  for (std::int64_t done = 0; done < samples;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(4096, samples - done));
    synth.render(block, count);
    for (std::size_t i = 0; i < count; ++i) {
      // Unsigned keeps the bit pattern: -2 becomes FFFE, stored as FE FF.
      const auto v = static_cast<std::uint16_t>(block[i]);
      bytes[2 * i] = static_cast<char>(v & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    out.write(bytes, static_cast<std::streamsize>(2 * count));
    done += static_cast<std::int64_t>(count);
  }
  return static_cast<bool>(out);
}

}  // namespace veldorin::render
