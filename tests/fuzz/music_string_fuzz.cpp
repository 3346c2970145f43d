// The music-string interpreter on strings of any content, one after another as the carols queue
// their phrases, on a virtual host whose clock jumps straight to the sequencer's next change, so
// every wait is instant. A fatal error is an outcome; a sanitizer report, a wait for something
// that can never come (a hang on a real machine), a queue that breaks its bounds, or a call in
// the foreground mode that returns while the queue is still busy is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_inputs.h"
#include "fuzz_support.h"
#include "host/errors.h"
#include "host/idle.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"

using namespace veldorin;

namespace {

void check_queue(const char* when) {
  const ToneQueue& q = tone_queue();
  if (q.count < 0 || q.count > TONE_QUEUE_CAPACITY || q.note_count > q.count) {
    fuzz::finding(std::string("the queue broke its bounds ") + when);
  }
}

void play(std::string_view text) {
  play_music(text);
  check_queue("after a string");
  if (music_mode() == MusicMode::foreground && queue_busy()) {
    fuzz::finding("a string in the foreground returned while the queue was busy");
  }
}

// Lets the sequencer play out whatever is queued.
void play_out() {
  if (tone_queue().count > 0) start_sequencer();
  while (tone_queue().running) {
    idle_pass(WATCH_SOUND);
    check_queue("while playing");
  }
  const ToneQueue& q = tone_queue();
  if (q.count != 0 || q.note_count != 0 || q.remaining != 0) {
    fuzz::finding("the sequencer stopped with records left");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::VirtualHost& host = fuzz::fresh_program_state(false);
  // Only a wait for something that never comes stops the host; any string's notes end.
  host.set_time_limit(platform::NEVER / 2);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    try {
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = input.find(fuzz::MUSIC_STRING_SEPARATOR, start);
        play(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
      }
    } catch (const RunTimeError&) {
      // The show would end here, silencing the speaker; what was queued is still played out to
      // check the sequencer's own bounds.
    }
    play_out();
  } catch (const platform::VirtualStop& stop) {
    fuzz::finding(std::string("the sound waits for ever: ") + stop.what());
  }
  return 0;
}
