/*
 * Turns a timeline of generator changes into WAV bytes. The sample count is fixed from `end`
 * first, because the header states the data size and goes out before any sound. The synth's output
 * then follows in blocks, and the first failed write ends the job.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/speaker_synth.h"

namespace veldorin::render {
namespace {

// Appends the low `bytes` bytes, lowest first, as WAV needs: 48000 (0xBB80) in 4 bytes becomes 80
// BB 00 00.
void put(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Leaves out the terminating zero, which would shift every later header field.
void put(std::vector<char>& out, const char* text) {
  while (*text != '\0') out.push_back(*text++);
}

}  // namespace

bool write_wav(OutputFile& out, const std::vector<platform::GeneratorChange>& timeline,
               platform::Cycles end) {
  // Every sample that stands for a cycle before `end`.
  const std::int64_t samples = end <= 0
                                   ? 0
                                   : (end * WAV_SAMPLE_RATE_HZ + platform::GENERATOR_CLOCK_HZ - 1) /
                                         platform::GENERATOR_CLOCK_HZ;
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  std::vector<char> header;
  put(header, "RIFF");
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data chunk's
  // header, then the samples.
  put(header, 36 + data_bytes, 4);
  put(header, "WAVEfmt ");
  put(header, 16, 4);  // format chunk size
  put(header, 1, 2);   // PCM
  put(header, 1, 2);   // mono
  put(header, WAV_SAMPLE_RATE_HZ, 4);
  put(header, WAV_SAMPLE_RATE_HZ * 2, 4);  // bytes per second
  put(header, 2, 2);                       // bytes per frame
  put(header, 16, 2);                      // bits per sample
  put(header, "data");
  put(header, data_bytes, 4);
  if (!out.write(header.data(), header.size())) return false;

  platform::SpeakerSynth synth(WAV_SAMPLE_RATE_HZ);
  for (const auto& change : timeline) synth.generator_change(change.at, change.divisor);
  std::int16_t block[4096];
  char bytes[sizeof block];
  for (std::int64_t done = 0; done < samples;) {
    // The last block may be short: 10000 samples go out as 4096, 4096 and 1808.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(4096, samples - done));
    synth.render(block, count);
    for (std::size_t i = 0; i < count; ++i) {
      // Unsigned, so the shift below brings in zeros: -2 becomes 0xFFFE, written FE FF.
      const auto v = static_cast<std::uint16_t>(block[i]);
      bytes[2 * i] = static_cast<char>(v & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    if (!out.write(bytes, 2 * count)) return false;
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

}  // namespace veldorin::render
