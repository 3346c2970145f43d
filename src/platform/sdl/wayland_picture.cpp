#include "platform/sdl/wayland_picture.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace veldorin::platform {
namespace {

// Buffers in turn at most: one on the screen, one the compositor may still read from, one drawn.
constexpr std::size_t MOST_BUFFERS = 3;

// Every compositor offers this one: 8-bit red, green and blue in 32 bits, the top byte unused.
constexpr PixelFormat32 SHARED_FORMAT{16, 8, 0, 0xFF000000u};

// wl_surface.damage_buffer, in the buffer's own pixels whatever the surface's scale, came with
// version 4 of the surface; before it damage is given in the surface's units, here the whole.
constexpr std::uint32_t DAMAGE_BUFFER_VERSION = 4;

struct Binding {
  wl_shm* shm = nullptr;
};

void registry_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t /*version*/) {
  auto* binding = static_cast<Binding*>(data);
  if (binding->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    binding->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void registry_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener REGISTRY_LISTENER{registry_global, registry_global_remove};

}  // namespace

WaylandPicture::~WaylandPicture() {
  detach();
}

bool WaylandPicture::attach(SDL_Window* window) {
  detach();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  if (info.info.wl.display == nullptr || info.info.wl.surface == nullptr) return false;
  display_ = info.info.wl.display;
  surface_ = info.info.wl.surface;
  buffer_size_ = [window] {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return PixelSize{width, height};
  };
  own_shm_ = true;
  if (!bind_shared_memory()) {
    detach();
    return false;
  }
  start_afresh();
  return true;
}

bool WaylandPicture::attach(wl_display* display, wl_surface* surface, wl_shm* shm,
                            std::function<PixelSize()> buffer_size) {
  detach();
  if (display == nullptr || surface == nullptr || shm == nullptr) return false;
  display_ = display;
  surface_ = surface;
  shm_ = shm;
  own_shm_ = false;
  buffer_size_ = std::move(buffer_size);
  start_afresh();
  return true;
}

void WaylandPicture::start_afresh() {
  changed_.forget();
  size_known_ = false;
  size_ = {};
  whole_ = true;
  waiting_ = true;
}

bool WaylandPicture::bind_shared_memory() {
  // SDL has bound the shared memory too, but does not hand it out. The binding goes on a queue of
  // its own, so that waiting for the compositor's answer dispatches nothing of SDL's.
  queue_ = wl_display_create_queue(display_);
  if (queue_ == nullptr) return false;
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (wrapped == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (registry == nullptr) return false;
  Binding binding;
  wl_registry_add_listener(registry, &REGISTRY_LISTENER, &binding);
  const int answered = wl_display_roundtrip_queue(display_, queue_);
  wl_registry_destroy(registry);
  shm_ = binding.shm;
  return answered >= 0 && shm_ != nullptr;
}

void WaylandPicture::detach() {
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  frame_callback_ = nullptr;
  for (auto& buffer : buffers_) destroy(*buffer);
  buffers_.clear();
  if (shm_ != nullptr && own_shm_) wl_shm_destroy(shm_);
  shm_ = nullptr;
  own_shm_ = false;
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  queue_ = nullptr;
  if (display_ != nullptr) wl_display_flush(display_);
  buffer_size_ = nullptr;
  display_ = nullptr;
  surface_ = nullptr;
  shown_ = false;
}

void WaylandPicture::show_frame(const ComposedFrame& frame) {
  if (surface_ == nullptr) return;
  const ScreenRows rows = changed_.take(frame.pixels.data(), frame.registers);
  since_commit_ |= rows;
  for (auto& buffer : buffers_) buffer->behind |= rows;
  waiting_ = true;
}

void WaylandPicture::hidden() {
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  frame_callback_ = nullptr;
  shown_ = false;
}

void WaylandPicture::shown_again() {
  // The surface was emptied when it was hidden, and a frame callback asked for before may never
  // come for a surface that was not on the screen.
  if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
  frame_callback_ = nullptr;
  shown_ = true;
  whole_ = true;
  waiting_ = true;
  size_known_ = false;
}

void WaylandPicture::present() {
  if (surface_ == nullptr || !shown_) return;
  // A new size is answered at once; the compositor waits for a buffer that fits.
  const PixelSize size = drawable_size();
  const bool resized = size.width != size_.width || size.height != size_.height;
  if (frame_callback_ != nullptr) {
    if (!resized) return;
    wl_callback_destroy(frame_callback_);
    frame_callback_ = nullptr;
  }
  commit();
}

PixelSize WaylandPicture::drawable_size() {
  if (!size_known_) {
    drawn_size_ = buffer_size_ ? buffer_size_() : PixelSize{};
    size_known_ = true;
  }
  return drawn_size_;
}

void WaylandPicture::commit() {
  if (!shown_) return;
  const PixelSize size = drawable_size();
  if (size.width <= 0 || size.height <= 0) return;
  if (size.width != size_.width || size.height != size_.height) {
    // Buffers of the old size go as the compositor lets go of them.
    for (auto& buffer : buffers_) buffer->retired = true;
    std::erase_if(buffers_, [this](const std::unique_ptr<Buffer>& buffer) {
      if (buffer->busy) return false;
      destroy(*buffer);
      return true;
    });
    size_ = size;
    picture_ = picture_rect(size, whole_numbers_);
    painter_.lay_out(picture_.width, picture_.height);
    whole_ = true;
  }
  if (!waiting_ && !whole_) return;
  Buffer* buffer = free_buffer();
  // All held by the compositor: the next release commits.
  if (buffer == nullptr) return;

  if (buffer->blank) {
    // Black bars, and the picture still to draw whole.
    std::memset(buffer->pixels, 0, buffer->bytes);
    buffer->behind.set();
    buffer->blank = false;
  }
  const bool damage_buffer =
      wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= DAMAGE_BUFFER_VERSION;
  wl_surface_attach(surface_, buffer->buffer, 0, 0);
  if (whole_ || !damage_buffer) {
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  }
  if (changed_.has_frame()) {
    auto* origin = buffer->pixels + static_cast<std::ptrdiff_t>(picture_.y) * buffer->pitch_bytes +
                   static_cast<std::ptrdiff_t>(picture_.x) * 4;
    const PixelColours colours = colours_in(changed_.registers(), SHARED_FORMAT);
    // What changed since the last commit is damage; what this buffer missed while another was on
    // the screen is drawn as well, but the compositor already shows it.
    const ScreenRows news = since_commit_ & buffer->behind;
    for (const RowSpan& span :
         painter_.paint(changed_.pixels(), colours, news, origin, buffer->pitch_bytes)) {
      if (!whole_ && damage_buffer) {
        wl_surface_damage_buffer(surface_, picture_.x, picture_.y + span.first, picture_.width,
                                 span.count);
      }
    }
    painter_.paint(changed_.pixels(), colours, buffer->behind & ~since_commit_, origin,
                   buffer->pitch_bytes);
  }
  buffer->behind.reset();
  since_commit_.reset();

  static const wl_callback_listener frame_listener{&WaylandPicture::frame_done};
  frame_callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_callback_, &frame_listener, this);
  wl_surface_commit(surface_);
  buffer->busy = true;
  waiting_ = false;
  whole_ = false;
  // The window's thread may sleep long after this; the frame goes out now.
  wl_display_flush(display_);
}

void WaylandPicture::frame_done(void* data, wl_callback* callback, std::uint32_t /*time_ms*/) {
  auto* self = static_cast<WaylandPicture*>(data);
  wl_callback_destroy(callback);
  // One given up for a new size, with a newer one asked for since.
  if (self->frame_callback_ != callback) return;
  self->frame_callback_ = nullptr;
  // The compositor is ready for the next frame: the newest one taken since goes now.
  if (self->waiting_) self->commit();
}

void WaylandPicture::buffer_released(void* data, wl_buffer* released) {
  auto* self = static_cast<WaylandPicture*>(data);
  for (auto it = self->buffers_.begin(); it != self->buffers_.end(); ++it) {
    Buffer& buffer = **it;
    if (buffer.buffer != released) continue;
    buffer.busy = false;
    if (buffer.retired) {
      self->destroy(buffer);
      self->buffers_.erase(it);
    }
    break;
  }
  // A frame held back for want of a buffer goes now, unless the compositor is not ready for one.
  if (self->waiting_ && self->frame_callback_ == nullptr) self->commit();
}

WaylandPicture::Buffer* WaylandPicture::free_buffer() {
  for (auto& buffer : buffers_) {
    if (!buffer->busy && !buffer->retired) return buffer.get();
  }
  if (buffers_.size() >= MOST_BUFFERS) return nullptr;
  return make_buffer(size_);
}

WaylandPicture::Buffer* WaylandPicture::make_buffer(PixelSize size) {
  auto buffer = std::make_unique<Buffer>();
  buffer->size = size;
  buffer->pitch_bytes = size.width * 4;
  buffer->bytes =
      static_cast<std::size_t>(buffer->pitch_bytes) * static_cast<std::size_t>(size.height);
  if (buffer->bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int fd = memfd_create("veldorin-picture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  buffer->pixels = static_cast<std::uint8_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(buffer->bytes));
  // The compositor holds its own copy of the descriptor once the request is sent.
  buffer->buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, buffer->pitch_bytes,
                                             WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  wl_display_flush(display_);
  close(fd);
  if (buffer->buffer == nullptr) {
    munmap(memory, buffer->bytes);
    return nullptr;
  }
  // Releases are dispatched with the window's other events, on the window's thread.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer->buffer), nullptr);
  static const wl_buffer_listener release_listener{&WaylandPicture::buffer_released};
  wl_buffer_add_listener(buffer->buffer, &release_listener, this);
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

void WaylandPicture::destroy(Buffer& buffer) {
  if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
  buffer.buffer = nullptr;
  buffer.pixels = nullptr;
}

}  // namespace veldorin::platform
