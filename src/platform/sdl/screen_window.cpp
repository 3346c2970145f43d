#include "platform/sdl/screen_window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/sdl/screen_choice.h"
#include "platform/sdl/window_placement.h"
#include "platform/sdl/window_system_guard.h"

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

// A graphics processor the window system can draw with shows itself as a render node. Without
// one, every renderer SDL could make would be drawn by the processor.
bool graphics_processor_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The surface's format as 8-bit red, green and blue in 32 bits, where it is one.
std::optional<PixelFormat32> format_of(const SDL_PixelFormat* f) {
  if (f == nullptr || f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) {
    return std::nullopt;
  }
  if (f->Rshift % 8 != 0 || f->Gshift % 8 != 0 || f->Bshift % 8 != 0) return std::nullopt;
  return PixelFormat32{f->Rshift, f->Gshift, f->Bshift, f->Amask};
}

}  // namespace

ScreenWindow::~ScreenWindow() {
  close();
}

bool ScreenWindow::open(std::string& why) {
  if (window_ != nullptr || own_ != nullptr) {
    has_picture_ = false;
    changed_.forget();
    lay_out_again_ = true;
    if (own_ != nullptr) {
      own_->show();
      shown_ = true;
      wayland_.shown_again();
      present();
      return true;
    }
    if (by_wayland_) {
      // Its surface is emptied when hidden; it takes a buffer again once it is shown.
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      shown_ = true;
      wayland_.shown_again();
      present();
      return true;
    }
    present();
    shown_ = true;
    if (foreign_id_ != 0) return true;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
  }
  if (foreign_id_ != 0 || root_) return open_foreign(why);
  // Centred on the chosen screen's desktop, at a size that suits it.
  const PixelRect usable = usable_desktop(on_screen_);
  const PixelSize size = initial_window_size({usable.width, usable.height}, whole_numbers_);
  const int x = usable.x + std::max(0, (usable.width - size.width) / 2);
  const int y = usable.y + std::max(0, (usable.height - size.height) / 2);
  // A renderer the viewer asked for by name is kept whatever draws it. Otherwise a graphics
  // processor draws through one; without it the picture goes straight into the window's memory
  // (on Wayland, memory shared with the compositor), which costs a fraction of any renderer drawn
  // by the processor and loads no GL at all.
  const char* video = SDL_GetCurrentVideoDriver();
  const bool asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  const bool x11 = video != nullptr && std::string_view(video) == "x11";
  const bool wayland = video != nullptr && std::string_view(video) == "wayland";
  const bool own_memory = x11 || wayland;
  const bool gpu = graphics_processor_present();
  // There the window is the show's own, as SDL's would load GL; SDL's serves where that fails.
  if (wayland && !asked && !gpu && open_own_toplevel(size)) return true;
  window_ = SDL_CreateWindow("Veldorin", x, y, size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  // SDL 2.26 loads GL for every Wayland window that is not a Vulkan one, and keeps it loaded;
  // drawn by the processor into shared memory, the window never uses it, and a GL rasteriser on
  // the processor holds several times the memory of the whole show otherwise.
  if (window_ != nullptr && wayland && !asked && !gpu) SDL_GL_UnloadLibrary();
  if (window_ == nullptr) {
    why = "cannot open a window: " + sdl_reason();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, PICTURE_WIDTH, PICTURE_HEIGHT);

  if (asked || !own_memory || gpu) {
    // In step with the display's refreshes unless the show's own pace was asked for.
    renderer_ = SDL_CreateRenderer(
        window_, -1, SDL_RENDERER_ACCELERATED | (want_paced_ ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (renderer_ != nullptr && !asked && own_memory && gl_drawn_by_processor(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (renderer_ == nullptr && !asked && wayland && wayland_.attach(window_)) {
    by_wayland_ = true;
    has_picture_ = false;
    // The compositor maps the window with its first buffer, once SDL has shown it.
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    wayland_.shown_again();
    present();
    return true;
  }
  if (renderer_ == nullptr && !asked && x11 && open_surface()) {
    // What is sent to a window before it is on the screen is not kept: it is drawn black once
    // shown.
    has_picture_ = false;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    paced_ = want_paced_ && present_.open(window_);
    size_changed();
    if (paced_) {
      present_at(0);
    } else {
      present();
    }
    return true;
  }
  if (!open_renderer(why)) {
    close();
    return false;
  }
  has_picture_ = false;
  present();
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
  present();
  return true;
}

bool ScreenWindow::open_own_toplevel(PixelSize size) {
  own_ = std::make_unique<WaylandToplevel>();
  std::string why;
  if (!own_->open({size.width, size.height}, "Veldorin", why)) {
    own_.reset();
    return false;
  }
  WaylandToplevel* own = own_.get();
  if (!wayland_.attach(own->display(), own->surface(), own->shm(), [own] {
        const WaylandToplevel::Size buffer = own->buffer_size();
        return PixelSize{buffer.width, buffer.height};
      })) {
    own_.reset();
    return false;
  }
  by_wayland_ = true;
  has_picture_ = false;
  shown_ = true;
  // The compositor maps the window with its first buffer.
  wayland_.shown_again();
  present();
  return true;
}

bool ScreenWindow::open_foreign(std::string& why) {
  char id[16];
  std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(foreign_id_));
  const char* video = SDL_GetCurrentVideoDriver();
  if (video == nullptr || std::string_view(video) != "x11") {
    why = std::string("cannot draw into ") + (root_ ? "the root window" : "the window ") +
          (root_ ? "" : id) + ": not an X display";
    return false;
  }
  if (root_) {
    foreign_id_ = root_window_id();
    if (foreign_id_ == 0) {
      why = "cannot draw into the root window: the display tells none";
      return false;
    }
    std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(foreign_id_));
  }
  if (!foreign_window_exists(foreign_id_)) {
    why = std::string("cannot draw into the window ") + id + ": the display has no such window";
    return false;
  }
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(std::uintptr_t{foreign_id_}));
  if (window_ == nullptr) {
    why = std::string("cannot draw into the window ") + id + ": " + sdl_reason();
    return false;
  }
  follow_foreign_window(window_);
  // Always into the window's memory: a GL context would claim a window that is not ours, and its
  // visual is the owner's choice.
  if (!open_surface()) {
    why = std::string("cannot draw into the window ") + id + ": " +
          (SDL_GetWindowSurface(window_) != nullptr
               ? std::string("its pixels are not 8-bit red, green and blue")
               : sdl_reason());
    close();
    return false;
  }
  has_picture_ = false;
  shown_ = true;
  size_changed();
  present();
  return true;
}

bool ScreenWindow::open_surface() {
  // Into the window's own memory, not into a GL texture standing in for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const auto format = format_of(surface->format);
  if (!format) return false;
  format_ = *format;
  by_surface_ = true;
  lay_out_again_ = true;
  return true;
}

bool ScreenWindow::open_renderer(std::string& why) {
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    why = "cannot draw in a window: " + sdl_reason();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    targets_ok_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    vsynced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    max_texture_width_ = info.max_texture_width;
    max_texture_height_ = info.max_texture_height;
  }
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              SCREEN_W, SCREEN_H);
  if (screen_ == nullptr) {
    why = "cannot draw in a window: " + sdl_reason();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  return true;
}

void ScreenWindow::close() {
  present_.close();
  paced_ = false;
  wayland_.detach();
  by_wayland_ = false;
  own_.reset();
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
  vsynced_ = false;
  by_surface_ = false;
  surface_ = nullptr;
  changed_.forget();
  pending_.clear();
  placed_full_screen_ = false;
}

void ScreenWindow::hide() {
  if (window_ != nullptr && foreign_id_ != 0) {
    // Another program's window stays where its owner put it; the picture goes from it.
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
    }
  } else if (own_ != nullptr) {
    wayland_.hidden();
    own_->hide();
  } else if (window_ != nullptr) {
    if (by_wayland_) wayland_.hidden();
    SDL_HideWindow(window_);
  }
  shown_ = false;
}

void ScreenWindow::toggle_fullscreen() {
  // The full screen of another program's window is its owner's to give.
  if (own_ != nullptr) {
    // The compositor answers with a configure, which lays the picture out for the new size.
    own_->set_fullscreen(!own_->fullscreen(), on_screen_);
    return;
  }
  if (window_ == nullptr || foreign_id_ != 0) return;
  if (placed_full_screen_) {
    place_window(window_, windowed_place_);
    placed_full_screen_ = false;
  } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
  } else {
    // Without a window manager the request for the full screen would go unanswered (and SDL
    // would take the window to be as large as the screen while it is not): the window is moved
    // over the whole screen here instead, and back again.
    const auto here = window_geometry(window_);
    PixelRect screen;
    if (here && !window_manager_present(window_) &&
        full_screen_bounds(window_, on_screen_, screen) && place_window(window_, screen)) {
      windowed_place_ = *here;
      placed_full_screen_ = true;
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }
  size_changed();
}

bool ScreenWindow::is_full_screen() const {
  if (own_ != nullptr) return own_->fullscreen();
  return window_ != nullptr &&
         (placed_full_screen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

void ScreenWindow::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      size_changed();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      send_whole_ = true;
      break;
    default:
      break;
  }
}

void ScreenWindow::size_changed() {
  if (by_wayland_) wayland_.size_changed();
  if (window_ == nullptr) return;
  const auto real = window_geometry(window_);
  const PixelSize size = real ? PixelSize{real->width, real->height} : PixelSize{};
  // A new surface is noticed on its own; only a new real size lays out an unchanged one again.
  if (size.width != real_size_.width || size.height != real_size_.height) lay_out_again_ = true;
  real_size_ = size;
}

void ScreenWindow::show_frame(const ComposedFrame& frame) {
  if (by_wayland_) {
    wayland_.show_frame(frame);
    has_picture_ = true;
    return;
  }
  if (by_surface_) {
    const ScreenRows rows = changed_.take(frame.pixels.data(), frame.registers);
    has_picture_ = true;
    bool drew_all = false;
    if (SDL_Surface* surface = drawing_surface(&drew_all); surface != nullptr && !drew_all) {
      draw_rows(surface, rows);
    }
    return;
  }
  if (screen_ == nullptr) return;
  std::array<std::uint32_t, 256> colour{};
  for (std::size_t i = 0; i < colour.size(); ++i) {
    const auto& rgb = frame.registers[i];
    colour[i] = 0xFF000000u | std::uint32_t{expand_component(rgb[0])} << 16 |
                std::uint32_t{expand_component(rgb[1])} << 8 | expand_component(rgb[2]);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) return;
  const std::uint8_t* from = frame.pixels.data();
  for (int y = 0; y < SCREEN_H; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < SCREEN_W; ++x) row[x] = colour[*from++];
  }
  SDL_UnlockTexture(screen_);
  has_picture_ = true;
}

SDL_Surface* ScreenWindow::drawing_surface(bool* drew_all) {
  SDL_Surface* surface = nullptr;
  if (paced_) {
    // The picture's own memory at the window's size, put into the pixmap that is presented.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (real_size_.width > 0 && real_size_.height > 0) {
      w = real_size_.width;
      h = real_size_.height;
    }
    surface = present_.surface(w, h);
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
  const auto format = format_of(surface->format);
  if (!format) return nullptr;
  format_ = *format;
  surface_ = surface;
  surface_size_ = {surface->w, surface->h};
  lay_out_again_ = false;
  // SDL may take the window to be larger than it is (a full screen nobody carried out); the
  // picture goes where the window really shows it.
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

void ScreenWindow::draw_rows(SDL_Surface* surface, ScreenRows rows) {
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
  if (by_wayland_) {
    wayland_.present();
    return;
  }
  if (paced_) {
    present_at(0);
    return;
  }
  if (!by_surface_) {
    present_by_renderer();
    return;
  }
  SDL_Surface* surface = drawing_surface();
  if (surface == nullptr) return;
  // Only what changed goes to the window system; all of it after a new layout, or when the window
  // system lost what it showed (window_event()).
  if (send_whole_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!pending_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, pending_.data(), static_cast<int>(pending_.size()));
  }
  pending_.clear();
  send_whole_ = false;
}

int ScreenWindow::refresh_hz() const {
  SDL_DisplayMode mode{};
  if (window_ == nullptr || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return mode.refresh_rate;
}

void ScreenWindow::present_at(std::uint64_t msc) {
  if (!paced_ || present_.waiting()) return;
  SDL_Surface* surface = drawing_surface();
  if (surface == nullptr) return;
  if (send_whole_) {
    present_.present(nullptr, 0, msc);
  } else {
    // Nothing changed still presents: the refresh is the one the frame was asked for.
    present_.present(pending_.data(), static_cast<int>(pending_.size()), msc);
  }
  pending_.clear();
  send_whole_ = false;
}

void ScreenWindow::present_by_renderer() {
  if (renderer_ == nullptr) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PixelRect r = picture_rect({width, height}, whole_numbers_);
  const SDL_Rect place{r.x, r.y, r.width, r.height};

  bool through_prescaled = false;
  if (has_picture_ && targets_ok_) {
    PixelSize factors = whole_scale_factors({r.width, r.height}, SCREEN_W, SCREEN_H);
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
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (has_picture_) {
    SDL_RenderCopy(renderer_, through_prescaled ? prescaled_ : screen_, nullptr, &place);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace veldorin::platform
