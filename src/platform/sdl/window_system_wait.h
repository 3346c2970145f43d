// The window thread's sleep between frames. SDL's own wait looks for the window system's events
// three or four times over on every wake-up, each look a read of the connection that finds
// nothing, and a wake-up from another thread costs a message through the window system. This
// wait sleeps on the connection itself and on a pipe of its own, so that a frame's moment costs
// one sleep and a wake-up one byte. A frame that the window must present at a moment of its own
// sets a timer the wait also sleeps on, so that the frame costs the window one wake-up, at that
// moment, and not a second one when the show hands it over.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>

#include "platform/wayland/wayland_toplevel.h"

namespace veldorin::platform {

class WindowSystemWait {
 public:
  WindowSystemWait();
  ~WindowSystemWait();
  WindowSystemWait(const WindowSystemWait&) = delete;
  WindowSystemWait& operator=(const WindowSystemWait&) = delete;

  // The window whose window system's connection is watched, or nullptr for none: the wait is then
  // for wake() and the time alone. False when the connection cannot be watched (not an X
  // display); SDL's own wait must serve instead.
  bool watch(SDL_Window* window);
  // The connection of the show's own Wayland window is watched instead, through its two halves
  // of a sleep (WaylandToplevel::before_sleep and after_sleep); nullptr for none.
  void watch(WaylandToplevel* toplevel) { toplevel_ = toplevel; }

  // From any thread: the wait under way, or the next, ends at once.
  void wake();
  // From any thread: the wait under way, or the next, ends at `moment` at the latest (on the
  // steady clock), or at once when that has passed. The latest call stands.
  void wake_at(std::chrono::steady_clock::time_point moment);

  // Events that a library took off the connection for itself (the Present extension's) leave
  // nothing there to read: `queued` tells whether such wait, and the wait then ends at once.
  void also_wake_for(std::function<bool()> queued) { queued_ = std::move(queued); }

  // Until the connection has something to read, wake() is called or `timeout_ms` pass (-1: no
  // limit). True when the window system has sent something: SDL_PumpEvents() then takes it (the
  // own Wayland window's events are served here). Only then is SDL asked, as every one of its
  // looks reads the connection several times over.
  bool wait(int timeout_ms);

 private:
  int wake_read_ = -1;
  int wake_write_ = -1;
  int timer_ = -1;
  std::function<bool()> queued_;
  int connection_ = -1;
  WaylandToplevel* toplevel_ = nullptr;
  void* display_ = nullptr;
  int (*events_queued_)(void*, int) = nullptr;
};

}  // namespace veldorin::platform
