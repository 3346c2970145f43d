#include "platform/sdl/screen_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/sdl/screen_choice.h"
#include "platform/sdl/sdl_reason.h"
#include "platform/sdl/window_placement.h"
#include "platform/sdl/window_system_guard.h"

namespace veldorin::platform {
namespace {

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

// A graphics processor the window system can draw with shows itself as a render node. Without
// one, every renderer SDL could make would be drawn by the processor.
bool graphics_processor_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

ScreenWindow::~ScreenWindow() {
  close();
}

bool ScreenWindow::open(std::string& why) {
  if (window_ != nullptr || own_ != nullptr) {
    if (painter_ != nullptr) painter_->forget_picture();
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

  SDL_Renderer* renderer = nullptr;
  if (asked || !own_memory || gpu) {
    // In step with the display's refreshes unless the show's own pace was asked for.
    renderer = SDL_CreateRenderer(
        window_, -1, SDL_RENDERER_ACCELERATED | (want_paced_ ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (renderer != nullptr && !asked && own_memory && gl_drawn_by_processor(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
  }
  if (renderer == nullptr && !asked && wayland && wayland_.attach(window_)) {
    by_wayland_ = true;
    // The compositor maps the window with its first buffer, once SDL has shown it.
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    wayland_.shown_again();
    present();
    return true;
  }
  if (renderer == nullptr && !asked && x11 && open_surface()) {
    // What is sent to a window before it is on the screen is not kept: it is drawn black once
    // shown.
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    paced_ = want_paced_ && present_.open(window_);
    if (paced_) surface_.present_through(&present_);
    size_changed();
    if (paced_) {
      present_at(0);
    } else {
      present();
    }
    return true;
  }
  if (!texture_.open(window_, renderer, whole_numbers_, why)) {
    close();
    return false;
  }
  painter_ = &texture_;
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
  shown_ = true;
  size_changed();
  present();
  return true;
}

bool ScreenWindow::open_surface() {
  if (!surface_.attach(window_, whole_numbers_)) return false;
  painter_ = &surface_;
  return true;
}

void ScreenWindow::close() {
  present_.close();
  paced_ = false;
  wayland_.detach();
  by_wayland_ = false;
  own_.reset();
  painter_ = nullptr;
  surface_.detach();
  texture_.close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  shown_ = false;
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
      if (painter_ != nullptr) painter_->send_whole();
      break;
    default:
      break;
  }
}

void ScreenWindow::size_changed() {
  if (by_wayland_) wayland_.size_changed();
  if (window_ == nullptr) return;
  const auto real = window_geometry(window_);
  surface_.set_real_size(real ? PixelSize{real->width, real->height} : PixelSize{});
}

void ScreenWindow::show_frame(const ComposedFrame& frame) {
  if (by_wayland_) {
    wayland_.show_frame(frame);
  } else if (painter_ != nullptr) {
    painter_->show_frame(frame);
  }
}

void ScreenWindow::present() {
  if (by_wayland_) {
    wayland_.present();
  } else if (paced_) {
    present_at(0);
  } else if (painter_ != nullptr) {
    painter_->present();
  }
}

int ScreenWindow::refresh_hz() const {
  SDL_DisplayMode mode{};
  if (window_ == nullptr || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return mode.refresh_rate;
}

void ScreenWindow::present_at(std::uint64_t msc) {
  if (paced_) surface_.present_at(msc);
}

}  // namespace veldorin::platform
