// The window the screen is shown in. Used only on the thread that runs the window system.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/sdl/frame_handover.h"
#include "platform/sdl/picture_fit.h"

namespace veldorin::platform {

class ScreenWindow {
 public:
  ScreenWindow() = default;
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Opens the window, black, at a comfortable size for the desktop, or shows it again after
  // hide(). False with the reason.
  bool open(std::string& why);
  // The window goes from the screen but SDL keeps it until close(): other threads may still be
  // waking the window system through it.
  void hide();
  void close();
  bool is_open() const { return window_ != nullptr; }
  bool is_shown() const { return window_ != nullptr && shown_; }
  SDL_Window* sdl_window() const { return window_; }

  void toggle_fullscreen();

  // Takes `frame` into the window's picture (its colours looked up as they stood when composed).
  void show_frame(const ComposedFrame& frame);
  // Draws the picture, letterboxed, and presents it at the monitor's pace.
  void present();

 private:
  bool make_prescaled(PixelSize factors);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescaled_factors_;
  bool targets_ok_ = false;
  int max_texture_width_ = 0;
  int max_texture_height_ = 0;
  bool has_picture_ = false;
  bool shown_ = false;
};

}  // namespace veldorin::platform
