// The host a viewer runs the show on: a window, the keyboard, the sound card and the system's
// clocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"
#include "platform/live_observer.h"

namespace veldorin::platform {

// Runs `program` on the live host and returns its exit status. The window system and the sound
// card are served on the calling thread (the process's main thread, which window systems expect),
// while `program` runs on a thread of its own and is never held up by them.
//
// When the viewer closes the window, or the process is sent SIGINT, SIGTERM or SIGHUP, the sound
// stops and the window goes at once, and `end` is called on the program's thread at its next wait
// or key check: it ends the program in its orderly way and does not return. After a signal, the
// process then ends by that signal once everything is closed and the terminal is as it was; a
// signal ignored by whoever started the program stays ignored.
//
// `options` choose only where and how the show is presented, never what it does.
struct LiveOptions {
  // When not empty, every trace event is written to this file as one JSON line, with its wall-clock
  // moment beside its time-base moment: when the show's thread did it, or when its time-base
  // moment fell if the thread, running ahead of its output, did it earlier.
  std::string trace_path;
  // The show starts again each time it ends by itself (the program runs its loop), in the same
  // window, on a time base that goes on: the window keeps the last picture between the runs, and
  // each run's first frame follows the last one's at the frame pace.
  bool loop = false;
  // The sound card is not opened at all; the show keeps the very same time.
  bool mute = false;
  // The sound's loudness in percent of its full level, 0 to 100. At 0 the sound card plays
  // silence while the sound output runs as ever (unlike mute, which opens no card).
  int volume_percent = 100;
  // The window starts in full screen.
  bool full_screen = false;
  // The screen the window opens on, 0 for the display's first: its first size fits that screen's
  // desktop, and its full screen fills that screen. One that does not exist ends the program with
  // a usage error (status 2) before the show starts.
  int screen = 0;
  // Each screen pixel is enlarged by whole numbers of window pixels across and down (the pair
  // that fits nearest the pixels' shape, 1.2 times as tall as wide), with black bars around, in
  // the window and in full screen: every pixel the same size, every edge sharp.
  bool whole_number_scale = false;
  // When not 0, the show is drawn into this existing X window, which another program made and
  // keeps (a screen saver's), instead of a window of its own; its keys then come from standard
  // input alone. The show ends when that window is destroyed.
  std::uint32_t window_id = 0;
  // When window_id is 0: the show is drawn into the display's root window (its virtual root, where
  // a desktop draws one over it), as a screen saver's program does when given no window.
  bool root_window = false;
  // Where the display paces presentation (the X server's Present, a renderer's vsync), each of its
  // refreshes shows the newest frame due by then. With this set the window presents every frame
  // at the show's own 70.086 Hz instead, never waiting for a refresh: for displays whose refresh
  // follows the program (variable refresh rate).
  bool sync_to_show = false;
};
// A measurement hands in `observer` (live_observer.h), which then lives as long as the call; the
// shipped program hands none.
int run_on_live_host(const std::function<int(Host&)>& program, const std::function<void()>& end,
                     const LiveOptions& options = {}, LiveObserver* observer = nullptr);

}  // namespace veldorin::platform
