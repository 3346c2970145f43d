// Draws the picture through a renderer, where a graphics processor does the work (or where no
// window's memory can be had): the screen goes into a texture at 320 x 200, only the rows whose
// look changed, and the renderer scales it into the window with black bars around. Sharp scaling
// goes through a texture enlarged by whole factors first (whole_scale_factors).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/sdl/picture_fit.h"
#include "platform/sdl/screen_texels.h"
#include "platform/sdl/window_painter.h"

namespace veldorin::platform {

class TexturePainter final : public WindowPainter {
 public:
  TexturePainter() = default;
  ~TexturePainter() override { close(); }
  TexturePainter(const TexturePainter&) = delete;
  TexturePainter& operator=(const TexturePainter&) = delete;

  // Draws into `window` through `renderer`, which it then owns (nullptr: a renderer of SDL's own
  // drawing on the processor is made). False with the reason.
  bool open(SDL_Window* window, SDL_Renderer* renderer, bool whole_numbers, std::string& why);
  void close();
  bool is_open() const { return renderer_ != nullptr; }
  // The renderer's present waits for the display's vertical sync.
  bool vsynced() const { return renderer_ != nullptr && vsynced_; }

  void show_frame(const ComposedFrame& frame) override;
  void present() override;
  // The renderer draws the whole window at every present.
  void send_whole() override {}
  void forget_picture() override;

 private:
  bool make_prescaled(PixelSize factors);

  bool whole_numbers_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescaled_factors_;
  bool targets_ok_ = false;
  bool vsynced_ = false;
  int max_texture_width_ = 0;
  int max_texture_height_ = 0;
  ScreenTexels texels_;
  bool has_picture_ = false;
};

}  // namespace veldorin::platform
