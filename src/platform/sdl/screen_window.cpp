/*
 * Turns frames of palette indexes into a picture in a resizable SDL window. Frame colours are
 * looked up on the processor into the streaming texture screen_; a separate step scales that
 * texture into the 4:3 rectangle and puts it up, so a new frame becomes visible only at the next
 * present(). When the rectangle is not a whole multiple of the screen, the drawing goes by way of
 * a second texture, prescaled_. has_picture_ says whether screen_ holds a frame, and until it does
 * the window is drawn black.
 */
#include "platform/sdl/screen_window.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace veldorin::platform {
namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;

std::string sdl_reason() {
  const char* e = SDL_GetError();
  return (e != nullptr && *e != '\0') ? std::string(e) : std::string("unknown reason");
}

// True when the renderer draws through OpenGL on a rasteriser that runs on the processor, as on a
// machine without a graphics card or on a virtual X server. There the GL's workers cost several
// times what SDL's own drawing into the window costs for the same picture.
bool gl_drawn_by_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  // Tests the start of the name only, so the OpenGL ES renderers match too.
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  // The renderer's context is current on this thread once it is made.
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
  const unsigned char* text = get_string(GL_RENDERER_NAME);
  if (text == nullptr) return false;
  const std::string_view name(reinterpret_cast<const char*>(text));
  for (const std::string_view rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (name.find(rasteriser) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

ScreenWindow::~ScreenWindow() {
  close();
}

bool ScreenWindow::open(std::string& why) {
  // After hide() the window and renderer still exist. Dropping the picture and presenting first
  // blacks out the old frame before the window is shown again.
  if (window_ != nullptr) {
    has_picture_ = false;
    present();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    return true;
  }
  // Used if neither query below answers: 85 % of 1024 x 768 is 870 x 652, which holds 320 x 240
  // twice, so the window opens at 640 x 480.
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  const PixelSize size = initial_window_size({usable.w, usable.h});
  window_ = SDL_CreateWindow("Veldorin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    why = "cannot open a window: " + sdl_reason();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, PICTURE_WIDTH, PICTURE_HEIGHT);

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // A renderer the viewer asked for by name is kept whatever draws it.
  if (renderer_ != nullptr && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
      gl_drawn_by_processor(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    // Into the window's own memory, not into a GL texture standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Null leads into the software renderer below, the same path as when no accelerated renderer
    // could be made.
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    // The reason is read before close(), whose own SDL calls could replace the last error.
    why = "cannot draw in a window: " + sdl_reason();
    close();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    targets_ok_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              SCREEN_W, SCREEN_H);
  if (screen_ == nullptr) {
    why = "cannot draw in a window: " + sdl_reason();
    close();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  has_picture_ = false;
  present();
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
  present();
  return true;
}

// Textures go before their renderer, since destroying a renderer frees its textures as well. The
// null checks and resets let this run on a half-opened window, or twice.
void ScreenWindow::close() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  prescaled_ = nullptr;
  screen_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  prescaled_factors_ = {};
  has_picture_ = false;
  shown_ = false;
}

void ScreenWindow::hide() {
  if (window_ != nullptr) SDL_HideWindow(window_);
  shown_ = false;
}

void ScreenWindow::toggle_fullscreen() {
  if (window_ == nullptr) return;
  // The desktop fullscreen flag contains the plain fullscreen bit, so this one test recognises the
  // mode set below.
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The pointer would only stand in the way of the picture.
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

void ScreenWindow::show_frame(const ComposedFrame& frame) {
  if (screen_ == nullptr) return;
  // The 256 colours are worked out once per frame, leaving one table lookup for each of the 64000
  // pixels.
  std::array<std::uint32_t, 256> colour{};
  for (std::size_t i = 0; i < colour.size(); ++i) {
    const auto& rgb = frame.registers[i];
    colour[i] = 0xFF000000u | std::uint32_t{expand_component(rgb[0])} << 16 |
                std::uint32_t{expand_component(rgb[1])} << 8 | expand_component(rgb[2]);
  }
  void* pixels = nullptr;
  int pitch = 0;
  // If the lock fails, the earlier picture and has_picture_ stay as they were.
  if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) return;
  const std::uint8_t* from = frame.pixels.data();
  for (int y = 0; y < SCREEN_H; ++y) {
    // The pitch is in bytes and may exceed 320 * 4, so each row's start is computed from it.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < SCREEN_W; ++x) row[x] = colour[*from++];
  }
  SDL_UnlockTexture(screen_);
  has_picture_ = true;
}

// Keeps prescaled_ until the factors change, as on a resize. On failure prescaled_ is null and
// present() draws straight from screen_.
bool ScreenWindow::make_prescaled(PixelSize factors) {
  if (prescaled_ != nullptr && factors.width == prescaled_factors_.width &&
      factors.height == prescaled_factors_.height) {
    return true;
  }
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 SCREEN_W * factors.width, SCREEN_H * factors.height);
  if (prescaled_ == nullptr) {
    prescaled_factors_ = {};
    return false;
  }
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescaled_factors_ = factors;
  return true;
}

void ScreenWindow::present() {
  if (renderer_ == nullptr) return;
  int width = 0, height = 0;
  // Asks for output pixels, which can outnumber the window's own units on a high-density display.
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PixelRect r = picture_rect({width, height});
  const SDL_Rect place{r.x, r.y, r.width, r.height};

  bool through_prescaled = false;
  if (has_picture_ && targets_ok_) {
    // For a 1280 x 960 picture the factors are 4 and 5: the screen grows to 1280 x 1000, then is
    // smoothed down to 960 rows. At 1600 x 1200 they are 5 and 6, which fit exactly, so the second
    // texture is skipped.
    PixelSize factors = whole_scale_factors({r.width, r.height}, SCREEN_W, SCREEN_H);
    // A limit of 0 sets no bound. A limit of 2048 allows at most 6 across and 10 down; beyond that
    // the last step enlarges smoothly instead of shrinking.
    if (max_texture_width_ > 0)
      factors.width = std::min(factors.width, max_texture_width_ / SCREEN_W);
    if (max_texture_height_ > 0) {
      factors.height = std::min(factors.height, max_texture_height_ / SCREEN_H);
    }
    const bool exact = SCREEN_W * factors.width == r.width && SCREEN_H * factors.height == r.height;
    if (!exact && make_prescaled(factors)) {
      SDL_SetRenderTarget(renderer_, prescaled_);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      through_prescaled = true;
    }
  }
  // Drawing must return to the window here, or the bars and picture would land in prescaled_.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (has_picture_) {
    SDL_RenderCopy(renderer_, through_prescaled ? prescaled_ : screen_, nullptr, &place);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace veldorin::platform
