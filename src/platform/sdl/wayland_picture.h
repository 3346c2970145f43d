// The picture on a Wayland compositor without a graphics processor: drawn by the processor with
// the window's painter into buffers of memory shared with the compositor, as the X11 path draws
// into the window's own memory, instead of through SDL's window surface, which on Wayland goes
// through a GL rasteriser running on the processor at several times the cost. The surface is
// the show's own window's (WaylandToplevel), or, where that cannot open, SDL's window's.
//
// Frames are paced by the compositor: a frame is committed at once when the compositor is ready
// for one, else held until its next frame callback, which then shows the newest frame taken by
// then. Up to three buffers take turns, each reused once the compositor releases it, and each
// brought up to date with only the rows that changed since it was last drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/picture_painter.h"

struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace veldorin::platform {

class WaylandPicture {
 public:
  WaylandPicture() = default;
  ~WaylandPicture();
  WaylandPicture(const WaylandPicture&) = delete;
  WaylandPicture& operator=(const WaylandPicture&) = delete;

  // Takes over the content of `window`, a window of SDL's Wayland driver. False when the window is
  // not on Wayland or the compositor offers no shared memory.
  bool attach(SDL_Window* window);
  // Takes over the content of `surface` on `display`, drawn through `shm`, whose buffers are of
  // the size `buffer_size` tells (asked again after size_changed()). The caller dispatches the
  // display's default queue, which the frame callbacks and releases come on.
  bool attach(wl_display* display, wl_surface* surface, wl_shm* shm,
              std::function<PixelSize()> buffer_size);
  // Lets go of the surface and every buffer; before SDL destroys the window.
  void detach();
  bool attached() const { return surface_ != nullptr; }
  // The picture takes whole numbers of pixels for each screen pixel (picture_rect).
  void scale_by_whole_numbers(bool whole) { whole_numbers_ = whole; }

  // Takes `frame` as the newest picture; it is drawn at the next present.
  void show_frame(const ComposedFrame& frame);
  // The window's size may have changed: the next present lays the picture out for it.
  void size_changed() { size_known_ = false; }
  // The window goes from the screen (SDL takes its content away): nothing is sent until it is
  // shown again, as a buffer on a surface without its role would keep it from getting one back.
  void hidden();
  // The window was shown again after it had no content: the next present sends it whole.
  void shown_again();
  // Sends the newest picture to the compositor now if it is ready for a frame, else at its next
  // frame callback.
  void present();

 private:
  bool whole_numbers_ = false;
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    PixelSize size;
    int pitch_bytes = 0;
    bool busy = false;     // held by the compositor until it releases it
    bool retired = false;  // of an earlier size: destroyed once released
    bool blank = true;     // never drawn: its bars and the whole picture are still to draw
    ScreenRows behind;     // rows changed since it was last drawn
  };

  static void frame_done(void* data, wl_callback* callback, std::uint32_t time_ms);
  static void buffer_released(void* data, wl_buffer* buffer);

  void start_afresh();
  bool bind_shared_memory();
  Buffer* make_buffer(PixelSize size);
  void destroy(Buffer& buffer);
  Buffer* free_buffer();
  PixelSize drawable_size();
  void commit();

  std::function<PixelSize()> buffer_size_;
  bool own_shm_ = false;  // bound here, and let go of here
  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;  // for binding the shared memory alone
  wl_shm* shm_ = nullptr;

  std::vector<std::unique_ptr<Buffer>> buffers_;
  PixelSize size_;        // of the buffers drawn
  PixelSize drawn_size_;  // of the window's content, as SDL last told it
  bool size_known_ = false;
  PixelRect picture_;
  ChangedRows changed_;
  PicturePainter painter_;
  ScreenRows since_commit_;  // rows changed since the last commit: its damage
  bool whole_ = true;        // the next commit damages the whole surface
  bool waiting_ = false;     // a newer picture than the one committed waits
  wl_callback* frame_callback_ = nullptr;
  bool shown_ = false;
};

}  // namespace veldorin::platform
