// Draws the picture by the processor straight into a window's memory: the window's surface, or,
// presented at the display's refreshes, the memory of the X pixmap that is presented. Only the
// rows whose look changed are drawn and sent; the bars are black from one layout to the next.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/picture_painter.h"
#include "platform/sdl/window_painter.h"
#include "platform/sdl/x_present.h"

namespace veldorin::platform {

// The surface's format as 8-bit red, green and blue in 32 bits, where it is one.
bool pixel_format_32(const SDL_PixelFormat* format, PixelFormat32& to);

class SurfacePainter final : public WindowPainter {
 public:
  // Draws into `window`'s surface, each screen pixel at whole numbers of window pixels when
  // `whole_numbers` (picture_rect). False when the window's pixels are not 8-bit red, green and
  // blue.
  bool attach(SDL_Window* window, bool whole_numbers);
  // From now on into the memory of `paced`'s pixmap, which present_at() sends (nullptr: into the
  // window's surface again).
  void present_through(XPresent* paced);
  void detach();

  // The window's size as the window system has it (0 x 0 when it cannot be asked): SDL may take the
  // window to be larger than it is (a full screen nobody carried out), and the picture goes where
  // the window really shows it.
  void set_real_size(PixelSize size);

  void show_frame(const ComposedFrame& frame) override;
  void present() override;
  void send_whole() override { send_whole_ = true; }
  void forget_picture() override;

  // Paced: sends what changed (all after a new layout or an exposure) for refresh `msc`. The
  // picture may be drawn again only once the display has taken it (waiting()).
  void present_at(std::uint64_t msc);

 private:
  // The surface, with the picture laid out on it afresh (and drawn whole, said in `drew_all`)
  // when it is new or the window's size changed; nullptr when there is none.
  SDL_Surface* drawing_surface(bool* drew_all = nullptr);
  void draw_rows(SDL_Surface* surface, ScreenRows rows);

  SDL_Window* window_ = nullptr;
  XPresent* paced_ = nullptr;
  bool whole_numbers_ = false;
  SDL_Surface* surface_ = nullptr;  // the one the picture is laid out on
  PixelSize surface_size_;
  bool lay_out_again_ = true;
  PixelSize real_size_;
  PixelRect picture_;
  PixelFormat32 format_;
  ChangedRows changed_;
  PicturePainter painter_;
  std::vector<SDL_Rect> pending_;  // drawn and not yet sent
  bool send_whole_ = false;
  bool has_picture_ = false;
};

}  // namespace veldorin::platform
