// The window the screen is shown in. Used only on the thread that runs the window system.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/frame_handover.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/surface_painter.h"
#include "platform/sdl/texture_painter.h"
#include "platform/sdl/wayland_picture.h"
#include "platform/sdl/x_present.h"
#include "platform/wayland/wayland_toplevel.h"

namespace veldorin::platform {

class ScreenWindow {
 public:
  ScreenWindow() = default;
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // From then on the picture is drawn into this existing X window another program made (a screen
  // saver's) instead of a window of the show's own; 0 for a window of its own, or, with `root`,
  // the display's root window, found when the window opens.
  void draw_into(std::uint32_t foreign_id, bool root = false) {
    foreign_id_ = foreign_id;
    root_ = root && foreign_id == 0;
  }

  // Before open(): where the display can pace presentation (the X server's Present), the picture
  // is presented at its refreshes (present_at); otherwise, or when false, at the show's own pace.
  void pace_by_display(bool paced) { want_paced_ = paced; }
  // The window presents at the display's refreshes: present_at() and x_present() serve then.
  bool paced() const { return paced_; }
  // Drawn by a renderer whose present waits for the display's vertical sync: present() returns
  // at a refresh, at the display's rate (refresh_hz(), 0 when the display does not say).
  bool vsynced() const { return texture_.vsynced(); }
  int refresh_hz() const;
  XPresent& x_present() { return present_; }
  // Paced: sends what changed (all after a new layout or an exposure) for refresh `msc`. The
  // picture may be drawn again only once the display has taken it (x_present().waiting()).
  void present_at(std::uint64_t msc);

  // Before open(): the screen the window opens on, 0 for the display's first (its first size fits
  // that screen's desktop, and the full screen fills the screen the window is on), and whether
  // each screen pixel takes whole numbers of window pixels (picture_rect).
  void lay_out_on(int screen, bool whole_numbers) {
    on_screen_ = screen;
    whole_numbers_ = whole_numbers;
    wayland_.scale_by_whole_numbers(whole_numbers);
  }

  // Opens the window, black, at a comfortable size for the desktop, or shows it again after
  // hide(). False with the reason.
  bool open(std::string& why);
  // The window goes from the screen but SDL keeps it until close(): other threads may still be
  // waking the window system through it.
  void hide();
  void close();
  bool is_open() const { return window_ != nullptr || own_ != nullptr; }
  bool is_shown() const { return is_open() && shown_; }
  // nullptr for the show's own Wayland window (own_toplevel()), which SDL knows nothing of.
  SDL_Window* sdl_window() const { return window_; }
  WaylandToplevel* own_toplevel() const { return own_.get(); }

  void toggle_fullscreen();
  // In full screen, or laid over the whole screen where no window manager could put it there.
  bool is_full_screen() const;
  // What the window system tells of the window: a new size lays the picture out again, an exposed
  // window is sent whole at the next present().
  void window_event(const SDL_WindowEvent& event);
  // The window's size may have changed: the picture is laid out again for its real size.
  void size_changed();

  // Takes `frame` into the window's picture (its colours looked up as they stood when composed).
  void show_frame(const ComposedFrame& frame);
  // Shows the picture, letterboxed: what changed since the last present(), or all of it after a
  // new size or when the window system lost what it showed.
  void present();

 private:
  bool open_foreign(std::string& why);
  bool open_own_toplevel(PixelSize size);
  bool open_surface();

  SDL_Window* window_ = nullptr;
  int on_screen_ = 0;
  bool whole_numbers_ = false;
  bool want_paced_ = false;
  bool paced_ = false;
  XPresent present_;
  // Another program's window: its owner alone maps, moves and sizes it.
  std::uint32_t foreign_id_ = 0;
  bool root_ = false;  // foreign_id_ is the root window's, once found

  // The painter the picture is drawn with: into the window's memory by the processor, or into a
  // texture a renderer draws (where a graphics processor does the work); nullptr when neither
  // (on Wayland's shared memory, or with no window).
  WindowPainter* painter_ = nullptr;
  SurfacePainter surface_;
  TexturePainter texture_;

  // Filling the screen where no window manager does it: where the window was before.
  bool placed_full_screen_ = false;
  PixelRect windowed_place_;

  // Drawn by the processor into memory shared with a Wayland compositor.
  bool by_wayland_ = false;
  WaylandPicture wayland_;
  // The window itself made without SDL, on Wayland without a graphics processor.
  std::unique_ptr<WaylandToplevel> own_;

  bool shown_ = false;
};

}  // namespace veldorin::platform
