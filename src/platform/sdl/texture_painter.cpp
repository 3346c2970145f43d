/*
 * Keeps the last composed frame in a streaming texture and copies it to the window at each
 * present, so a present can be repeated without a new frame. open() must succeed first; until then
 * show_frame() and present() return without drawing. show_frame() only updates the texture, and
 * present() alone touches the window. The flag has_picture_ links the two: while it is false,
 * present() shows plain black.
 */
#include "platform/sdl/texture_painter.h"

#include <algorithm>

#include "platform/sdl/sdl_reason.h"

namespace veldorin::platform {
namespace {

// The texture's pixels, as SDL_PIXELFORMAT_ARGB8888 lays them out in a 32-bit word.
constexpr PixelFormat32 TEXTURE_FORMAT{16, 8, 0, 0xFF000000u};

}  // namespace

bool TexturePainter::open(SDL_Window* window, SDL_Renderer* renderer, bool whole_numbers,
                          std::string& why) {
  // Opening again releases the earlier renderer and textures first, and leaves the flags false in
  // case the renderer's info cannot be read below.
  close();
  renderer_ =
      renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    why = "cannot draw in a window: " + sdl_reason();
    return false;
  }
  whole_numbers_ = whole_numbers;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    targets_ok_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    vsynced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              SCREEN_WIDTH, SCREEN_HEIGHT);
  if (screen_ == nullptr) {
    why = "cannot draw in a window: " + sdl_reason();
    // This destroys the renderer too, even one the caller passed in, so the caller must not use it
    // after a failure here.
    close();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  forget_picture();
  return true;
}

// Textures go before the renderer, because SDL frees a renderer's textures along with it and their
// pointers would then be stale. Cleared pointers make a second call harmless.
void TexturePainter::close() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  prescaled_ = nullptr;
  screen_ = nullptr;
  renderer_ = nullptr;
  prescaled_factors_ = {};
  targets_ok_ = false;
  vsynced_ = false;
  forget_picture();
}

void TexturePainter::forget_picture() {
  has_picture_ = false;
  texels_.forget();
}

void TexturePainter::show_frame(const ComposedFrame& frame) {
  if (screen_ == nullptr) return;
  // Only the band from the first changed row to the last is sent to the texture.
  const RowSpan band = texels_.take(frame.pixels.data(), frame.registers);
  if (band.count == 0) return;
  const SDL_Rect rect{0, band.first, SCREEN_WIDTH, band.count};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, &rect, &pixels, &pitch) != 0) {
    // Drawn whole next time rather than left half drawn.
    texels_.forget();
    return;
  }
  // The locked memory starts at the band's first row, not the screen's, and its old contents are
  // not readable, so the whole band has to be written.
  texels_.paint(band, TEXTURE_FORMAT, static_cast<std::uint8_t*>(pixels), pitch);
  SDL_UnlockTexture(screen_);
  has_picture_ = true;
}

// Keeps the enlarged texture between presents and makes it anew only when the factors change;
// factors of 3 by 3 give 960 x 600.
bool TexturePainter::make_prescaled(PixelSize factors) {
  if (prescaled_ != nullptr && factors.width == prescaled_factors_.width &&
      factors.height == prescaled_factors_.height) {
    return true;
  }
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 SCREEN_WIDTH * factors.width, SCREEN_HEIGHT * factors.height);
  if (prescaled_ == nullptr) {
    prescaled_factors_ = {};
    return false;
  }
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescaled_factors_ = factors;
  return true;
}

void TexturePainter::present() {
  if (renderer_ == nullptr) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PixelRect r = picture_rect({width, height}, whole_numbers_);
  const SDL_Rect place{r.x, r.y, r.width, r.height};

  bool through_prescaled = false;
  if (has_picture_ && targets_ok_) {
    PixelSize factors = whole_scale_factors({r.width, r.height}, SCREEN_WIDTH, SCREEN_HEIGHT);
    // A limit of 0 means none was reported, and dividing it would bring the factor to 0. With a
    // limit of 2048, the width factor is at most 2048 / 320 = 6.
    if (max_texture_width_ > 0) {
      factors.width = std::min(factors.width, max_texture_width_ / SCREEN_WIDTH);
    }
    if (max_texture_height_ > 0) {
      factors.height = std::min(factors.height, max_texture_height_ / SCREEN_HEIGHT);
    }
    const bool exact =
        SCREEN_WIDTH * factors.width == r.width && SCREEN_HEIGHT * factors.height == r.height;
    // A picture of 640 x 400 at factors 2 by 2 is exact and is copied straight from the screen
    // texture. Otherwise nearest scaling enlarges it first, and linear scaling covers just the
    // remaining step; if that texture cannot be made, the direct copy still serves.
    if (!exact && make_prescaled(factors)) {
      SDL_SetRenderTarget(renderer_, prescaled_);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      through_prescaled = true;
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The back buffer's contents are undefined after a present, so the bars are cleared afresh each
  // time.
  SDL_RenderClear(renderer_);
  if (has_picture_) {
    SDL_RenderCopy(renderer_, through_prescaled ? prescaled_ : screen_, nullptr, &place);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace veldorin::platform
