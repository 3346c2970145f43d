#include "platform/sdl/surface_painter.h"

#include <algorithm>

namespace veldorin::platform {

bool pixel_format_32(const SDL_PixelFormat* f, PixelFormat32& to) {
  if (f == nullptr || f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) {
    return false;
  }
  if (f->Rshift % 8 != 0 || f->Gshift % 8 != 0 || f->Bshift % 8 != 0) return false;
  to = PixelFormat32{f->Rshift, f->Gshift, f->Bshift, f->Amask};
  return true;
}

bool SurfacePainter::attach(SDL_Window* window, bool whole_numbers) {
  // Into the window's own memory, not into a GL texture standing in for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || !pixel_format_32(surface->format, format_)) return false;
  window_ = window;
  whole_numbers_ = whole_numbers;
  lay_out_again_ = true;
  return true;
}

void SurfacePainter::present_through(XPresent* paced) {
  paced_ = paced;
  lay_out_again_ = true;
}

void SurfacePainter::detach() {
  window_ = nullptr;
  paced_ = nullptr;
  surface_ = nullptr;
  changed_.forget();
  pending_.clear();
  has_picture_ = false;
}

void SurfacePainter::set_real_size(PixelSize size) {
  // A new surface is noticed on its own; only a new real size lays out an unchanged one again.
  if (size.width != real_size_.width || size.height != real_size_.height) lay_out_again_ = true;
  real_size_ = size;
}

void SurfacePainter::forget_picture() {
  has_picture_ = false;
  changed_.forget();
  lay_out_again_ = true;
}

void SurfacePainter::show_frame(const ComposedFrame& frame) {
  if (window_ == nullptr) return;
  const ScreenRows rows = changed_.take(frame.pixels.data(), frame.registers);
  has_picture_ = true;
  bool drew_all = false;
  if (SDL_Surface* surface = drawing_surface(&drew_all); surface != nullptr && !drew_all) {
    draw_rows(surface, rows);
  }
}

SDL_Surface* SurfacePainter::drawing_surface(bool* drew_all) {
  SDL_Surface* surface = nullptr;
  if (paced_ != nullptr) {
    // The picture's own memory at the window's size, put into the pixmap that is presented.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (real_size_.width > 0 && real_size_.height > 0) {
      w = real_size_.width;
      h = real_size_.height;
    }
    surface = paced_->surface(w, h);
  } else {
    surface = SDL_GetWindowSurface(window_);
  }
  if (surface == nullptr) {
    surface_ = nullptr;
    return nullptr;
  }
  if (surface == surface_ && !lay_out_again_ && surface->w == surface_size_.width &&
      surface->h == surface_size_.height) {
    return surface;
  }
  if (!pixel_format_32(surface->format, format_)) return nullptr;
  surface_ = surface;
  surface_size_ = {surface->w, surface->h};
  lay_out_again_ = false;
  PixelSize shown = surface_size_;
  if (real_size_.width > 0 && real_size_.height > 0) {
    shown.width = std::min(shown.width, real_size_.width);
    shown.height = std::min(shown.height, real_size_.height);
  }
  picture_ = picture_rect(shown, whole_numbers_);
  painter_.lay_out(picture_.width, picture_.height);
  // The bars are black from here until the next new layout; only the picture is drawn again.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  pending_.clear();
  send_whole_ = true;
  if (has_picture_ && changed_.has_frame()) {
    ScreenRows all;
    all.set();
    draw_rows(surface, all);
    if (drew_all != nullptr) *drew_all = true;
  }
  return surface;
}

void SurfacePainter::draw_rows(SDL_Surface* surface, ScreenRows rows) {
  if (!has_picture_ || !changed_.has_frame() || rows.none()) return;
  const bool lock = SDL_MUSTLOCK(surface);
  if (lock && SDL_LockSurface(surface) != 0) return;
  auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(picture_.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(picture_.x) * 4;
  const std::vector<RowSpan> drawn = painter_.paint(
      changed_.pixels(), colours_in(changed_.registers(), format_), rows, origin, surface->pitch);
  if (lock) SDL_UnlockSurface(surface);
  if (send_whole_) return;
  for (const RowSpan& span : drawn) {
    pending_.push_back({picture_.x, picture_.y + span.first, picture_.width, span.count});
  }
}

void SurfacePainter::present() {
  if (window_ == nullptr) return;
  if (paced_ != nullptr) {
    present_at(0);
    return;
  }
  SDL_Surface* surface = drawing_surface();
  if (surface == nullptr) return;
  // Only what changed goes to the window system; all of it after a new layout, or when the window
  // system lost what it showed.
  if (send_whole_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!pending_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, pending_.data(), static_cast<int>(pending_.size()));
  }
  pending_.clear();
  send_whole_ = false;
}

void SurfacePainter::present_at(std::uint64_t msc) {
  if (window_ == nullptr || paced_ == nullptr || paced_->waiting()) return;
  SDL_Surface* surface = drawing_surface();
  if (surface == nullptr) return;
  if (send_whole_) {
    paced_->present(nullptr, 0, msc);
  } else {
    // Nothing changed still presents: the refresh is the one the frame was asked for.
    paced_->present(pending_.data(), static_cast<int>(pending_.size()), msc);
  }
  pending_.clear();
  send_whole_ = false;
}

}  // namespace veldorin::platform
