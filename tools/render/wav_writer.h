// The sound of a run as a WAV file: the speaker's recorded timeline rendered by the same synthesis
// the live host plays.
#pragma once

#include <vector>

#include "output_file.h"
#include "platform/host.h"
#include "platform/virtual/virtual_host.h"

namespace veldorin::render {

inline constexpr int WAV_SAMPLE_RATE_HZ = 48000;

// Writes a 16-bit mono PCM WAV at WAV_SAMPLE_RATE_HZ covering cycles 0 to `end` of the time base
// into `out`, opened. False (see out.error()) when it cannot be written; `out` is then left for
// its owner to give up.
bool write_wav(OutputFile& out, const std::vector<platform::GeneratorChange>& timeline,
               platform::Cycles end);

}  // namespace veldorin::render
