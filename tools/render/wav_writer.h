// The sound of a run as a WAV file: the speaker's recorded timeline rendered by the same synthesis
// the live host plays.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/virtual/virtual_host.h"

namespace veldorin::render {

inline constexpr int WAV_SAMPLE_RATE_HZ = 48000;

// Writes a 16-bit mono PCM WAV at WAV_SAMPLE_RATE_HZ covering cycles 0 to `end` of the time base.
// False when the file cannot be written.
bool write_wav(const std::string& path, const std::vector<platform::GeneratorChange>& timeline,
               platform::Cycles end);

}  // namespace veldorin::render
