// The live host's figures for measurements, gathered from its parts and told one line each.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/sdl/speaker_output.h"
#include "platform/sdl/window_pump.h"

namespace veldorin::platform {

struct LiveFigures {
  std::vector<Cycles> wake_lateness;
  // How long after its moment (its cycle plus the output's delay) each frame was on the screen.
  std::vector<Cycles> frame_lateness;
  std::int64_t sleeps = 0;
  std::int64_t hold_ups = 0;
  Cycles held_up_cycles = 0;
  WindowPump::Figures window;
  SpeakerOutput::Figures sound;
};

std::string describe(const LiveFigures& f);

}  // namespace veldorin::platform
