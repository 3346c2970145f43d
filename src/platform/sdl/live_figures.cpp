/*
 * Turns the figures of a live run into report text, a line each for the waits, the window and the
 * sound. describe() builds it and has spread() reduce each list of lateness to three numbers; both
 * convert cycles through ms().
 */
#include "platform/sdl/live_figures.h"

#include <algorithm>
#include <cstdio>

namespace veldorin::platform {
namespace {

double ms(double cycles) {
  return cycles * 1000.0 / static_cast<double>(GENERATOR_CLOCK_HZ);
}

// "median a ms, 99 % b ms, most c ms" of a list of cycles.
std::string spread(std::vector<Cycles> values) {
  // An empty list must leave here: size() - 1 below would wrap around, and back() would have no
  // element.
  if (values.empty()) return "none";
  std::sort(values.begin(), values.end());
  // The rank is cut down to a whole index, without averaging: of 10 values the median is index 4
  // (from 4.5) and the 99 % mark index 8 (from 8.91).
  const auto at = [&](double q) {
    return ms(static_cast<double>(
        values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]));
  };
  char line[160];
  std::snprintf(line, sizeof line, "median %.3f ms, 99%% %.3f ms, most %.3f ms", at(0.5), at(0.99),
                ms(static_cast<double>(values.back())));
  return line;
}

}  // namespace

std::string describe(const LiveFigures& f) {
  std::string out;
  char line[512];
  // The string spread() returns lives until this call ends, so its c_str() stays valid.
  std::snprintf(line, sizeof line,
                "waits: %lld sleeps, woke after their moment by %s; the show was held up past "
                "the output's delay %lld times (%.1f ms in all)\n",
                static_cast<long long>(f.sleeps), spread(f.wake_lateness).c_str(),
                static_cast<long long>(f.hold_ups), ms(static_cast<double>(f.held_up_cycles)));
  out += line;
  // With no frame presented the whole line is left out, the passed-over count included.
  if (f.window.first_frame_shown != NEVER) {
    std::snprintf(line, sizeof line,
                  "window: the first frame was presented %.1f ms after the host started; %lld "
                  "frames presented, after their moment by %s; %lld frames passed over\n",
                  ms(static_cast<double>(f.window.first_frame_shown)),
                  static_cast<long long>(f.window.frames_shown), spread(f.frame_lateness).c_str(),
                  static_cast<long long>(f.window.passed_over));
    out += line;
  }
  const SpeakerOutput::Figures& s = f.sound;
  // A rate of 0 stands for no sound output; the lines gathered so far are still returned.
  if (s.rate_hz == 0) return out + "sound: no output\n";
  std::snprintf(
      line, sizeof line,
      "sound: %d Hz in periods of %d samples; samples leave %.1f ms (%.1f..%.1f) behind the "
      "time base; %lld late changes (latest %.2f ms); %lld samples dropped, %lld "
      "repeated, %lld restarts; heard %.1f ms behind, the card at %.4f of the time base's pace\n",
      s.rate_hz, s.period_samples, s.behind_ms, s.behind_min_ms, s.behind_max_ms,
      static_cast<long long>(s.late_changes), s.latest_change_ms,
      static_cast<long long>(s.samples_dropped), static_cast<long long>(s.samples_repeated),
      static_cast<long long>(s.resyncs), s.delay_ms, s.card_pace);
  return out + line;
}

}  // namespace veldorin::platform
