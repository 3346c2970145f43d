/*
 * Puts an xdg-shell window on a Wayland compositor and turns what the compositor sends into a
 * queue of events for the show. open() connects, binds the globals and waits for the first
 * configure; from then on the listener callbacks, run only when libwayland dispatches, change the
 * members and push onto events_, which take_events() empties. A thread that sleeps puts its poll
 * between before_sleep() and after_sleep(), and dispatch() makes the key repeats from a timer kept
 * here. A failing connection sets lost_, which ends the waiting and stays set until close_all().
 */
#include "platform/wayland/wayland_toplevel.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/host.h"
#include "platform/option_reader.h"
#include "platform/wayland/evdev_usage.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace veldorin::platform {
namespace {

// The protocol versions the window speaks at most: the events of later ones would have no one
// to take them.
constexpr std::uint32_t COMPOSITOR_VERSION = 4;  // buffer scale (3) and damage in buffer pixels (4)
constexpr std::uint32_t WM_BASE_VERSION = 2;
constexpr std::uint32_t SEAT_VERSION = 5;
constexpr std::uint32_t OUTPUT_VERSION = 2;  // the output's scale
// The pointer's size in the compositor's units, as toolkits take it.
constexpr int CURSOR_SIZE = 24;
// How long the window waits for the compositor's first configure before it gives up on it.
constexpr int CONFIGURE_WAIT_MS = 5000;

// Binds at the lower of the two versions: with 3 offered and 5 the most, at 3. Asking for more
// than is offered is a protocol error, which ends the connection.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t most) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, most)));
}

}  // namespace

// Events of the protocols the window does not look at are taken and dropped: libwayland calls
// every listener its version has.
const wl_registry_listener WaylandToplevel::REGISTRY{&WaylandToplevel::global,
                                                     &WaylandToplevel::global_remove};
const xdg_wm_base_listener WaylandToplevel::WM_BASE{&WaylandToplevel::ping};
const xdg_surface_listener WaylandToplevel::XDG_SURFACE{&WaylandToplevel::surface_configure};
// The two empty ones take configure_bounds and wm_capabilities, which come with versions 4 and 5
// of the shell and so are not sent to a window bound at WM_BASE_VERSION.
const xdg_toplevel_listener WaylandToplevel::TOPLEVEL{
    &WaylandToplevel::toplevel_configure, &WaylandToplevel::toplevel_close,
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};
const wl_surface_listener WaylandToplevel::SURFACE{&WaylandToplevel::surface_enter,
                                                   &WaylandToplevel::surface_leave};
// The data pointer here is the window's Output entry, not the window as in the other tables.
const wl_output_listener WaylandToplevel::OUTPUT{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void*, wl_output*) {},
    &WaylandToplevel::output_scale,
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};
const wl_seat_listener WaylandToplevel::SEAT{&WaylandToplevel::seat_capabilities,
                                             [](void*, wl_seat*, const char*) {}};
const wl_keyboard_listener WaylandToplevel::KEYBOARD{
    &WaylandToplevel::keymap,
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    &WaylandToplevel::keyboard_leave,
    &WaylandToplevel::key,
    &WaylandToplevel::modifiers,
    &WaylandToplevel::repeat_info};
const wl_pointer_listener WaylandToplevel::POINTER{
    &WaylandToplevel::pointer_enter,
    &WaylandToplevel::pointer_leave,
    &WaylandToplevel::pointer_motion,
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {}};
// The mode the compositor chose; a window that is to draw its own decorations is left plain.
const zxdg_toplevel_decoration_v1_listener WaylandToplevel::DECORATION{
    [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
      static_cast<WaylandToplevel*>(data)->decorated_ =
          mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    }};

WaylandToplevel::~WaylandToplevel() {
  close_all();
}

// Usable again after a close or a loss, since the last connection is cleared first. A failure past
// the connection closes everything again, so false leaves no half-open window behind, and `why` is
// written only then.
bool WaylandToplevel::open(Size size, const char* title, std::string& why) {
  close_all();
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    why = "cannot reach the Wayland compositor";
    return false;
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &REGISTRY, this);
  // The globals, then what binding them told (the outputs' scales, the seat's devices).
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
    why = "the Wayland compositor did not answer";
    close_all();
    return false;
  }
  if (compositor_ == nullptr || shm_ == nullptr || wm_base_ == nullptr) {
    why = std::string("the Wayland compositor offers no ") + (compositor_ == nullptr ? "surfaces"
                                                              : shm_ == nullptr ? "shared memory"
                                                                                : "xdg shell");
    close_all();
    return false;
  }
  // keymap() drops a keymap that comes while there is no context. The window still opens if none
  // can be made, but its keys then have no letter, no text and no modifier but the left Alt.
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);

  surface_ = wl_compositor_create_surface(compositor_);
  wl_surface_add_listener(surface_, &SURFACE, this);
  xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
  xdg_surface_add_listener(xdg_surface_, &XDG_SURFACE, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &TOPLEVEL, this);
  xdg_toplevel_set_title(toplevel_, title);
  xdg_toplevel_set_app_id(toplevel_, "veldorin");
  // The smallest window: the 4:3 picture at one unit per screen column.
  xdg_toplevel_set_min_size(toplevel_, SCREEN_WIDTH, SCREEN_WIDTH * 3 / 4);
  if (decorations_ != nullptr) {
    // The compositor's own title bar and borders where it draws them; without that protocol the
    // window is a plain one, as a full-screen show mostly is anyway.
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, toplevel_);
    zxdg_toplevel_decoration_v1_add_listener(decoration_, &DECORATION, this);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  size_ = windowed_ = size;
  if (!wait_configured()) {
    why = "the Wayland compositor did not configure the window";
    close_all();
    return false;
  }
  // The first configure counts as a change and queues a resized event; it is dropped here with all
  // else that came during the wait, so the caller starts from the size as it stands.
  events_.clear();
  return true;
}

// Runs its own small event loop, for open() and show(), until surface_configure() sets
// configured_, the connection is lost or the time is up. The time left is worked out anew each
// round, so other events cannot stretch the wait: 1200 ms in, poll() gets at most 3800.
bool WaylandToplevel::wait_configured() {
  // The first commit, without a buffer, asks the compositor for the window's first configure.
  configured_ = false;
  wl_surface_commit(surface_);
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(CONFIGURE_WAIT_MS);
  while (!configured_ && !lost_) {
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    // Checked before a read is prepared, since a prepared read must be ended by reading or
    // cancelling, which after_sleep() does below.
    if (left <= 0) return false;
    // Non-zero means events are already queued; they must be dispatched before a read can be
    // prepared, and may hold the configure itself.
    if (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) lost_ = true;
      continue;
    }
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    const bool readable = poll(&fd, 1, static_cast<int>(left)) > 0;
    after_sleep(readable);
  }
  return configured_;
}

// Takes down whatever part of the window exists, so it also serves a half-finished open() and a
// second call. The order is the protocol's: the decoration before its toplevel, the toplevel
// before its xdg_surface, that before the wl_surface, and the shell only when its surfaces are
// gone; another order can be a protocol error. Pointers are nulled because open() and the
// callbacks take null for not there.
void WaylandToplevel::close_all() {
  if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
  cursor_theme_ = nullptr;
  if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
  cursor_surface_ = nullptr;
  if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
  decoration_ = nullptr;
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  toplevel_ = nullptr;
  if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
  xdg_surface_ = nullptr;
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  surface_ = nullptr;
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  keyboard_ = nullptr;
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  pointer_ = nullptr;
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  seat_ = nullptr;
  for (const auto& output : outputs_) wl_output_destroy(output->output);
  outputs_.clear();
  if (decorations_ != nullptr) zxdg_decoration_manager_v1_destroy(decorations_);
  decorations_ = nullptr;
  if (wm_base_ != nullptr) xdg_wm_base_destroy(wm_base_);
  wm_base_ = nullptr;
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  shm_ = nullptr;
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  compositor_ = nullptr;
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  registry_ = nullptr;
  if (display_ != nullptr) {
    // Disconnecting does not send what is still buffered, so the destroy requests go out first.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
  }
  display_ = nullptr;
  if (state_ != nullptr) xkb_state_unref(state_);
  state_ = nullptr;
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  keymap_ = nullptr;
  if (xkb_ != nullptr) xkb_context_unref(xkb_);
  xkb_ = nullptr;
  configured_ = fullscreen_ = asked_full_ = decorated_ = false;
  scale_ = 1;
  repeating_ = false;
  pointer_inside_ = false;
  events_.clear();
  lost_ = false;
}

// Called once for each global. Of the single kinds the first is kept and later ones are ignored;
// every output is kept, as the window may lie on several.
void WaylandToplevel::global(void* data, wl_registry* registry, std::uint32_t name,
                             const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandToplevel*>(data);
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name && self->compositor_ == nullptr) {
    // Kept because rescale() and apply_pointer() may not ask for a buffer scale below version 3.
    self->compositor_version_ = std::min(version, COMPOSITOR_VERSION);
    self->compositor_ =
        bind<wl_compositor>(registry, name, &wl_compositor_interface, version, COMPOSITOR_VERSION);
  } else if (is == wl_shm_interface.name && self->shm_ == nullptr) {
    self->shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == xdg_wm_base_interface.name && self->wm_base_ == nullptr) {
    self->wm_base_ =
        bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, WM_BASE_VERSION);
    xdg_wm_base_add_listener(self->wm_base_, &WM_BASE, self);
  } else if (is == zxdg_decoration_manager_v1_interface.name && self->decorations_ == nullptr) {
    self->decorations_ = bind<zxdg_decoration_manager_v1>(
        registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
  } else if (is == wl_seat_interface.name && self->seat_ == nullptr) {
    self->seat_ = bind<wl_seat>(registry, name, &wl_seat_interface, version, SEAT_VERSION);
    wl_seat_add_listener(self->seat_, &SEAT, self);
  } else if (is == wl_output_interface.name) {
    // On the heap each by itself: the listener holds the entry's address, which must not move when
    // outputs_ grows.
    auto output = std::make_unique<Output>();
    output->owner = self;
    output->name = name;
    output->output = bind<wl_output>(registry, name, &wl_output_interface, version, OUTPUT_VERSION);
    wl_output_add_listener(output->output, &OUTPUT, output.get());
    self->outputs_.push_back(std::move(output));
  }
}

void WaylandToplevel::global_remove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  auto* self = static_cast<WaylandToplevel*>(data);
  // An output unplugged: the window's scale is that of the outputs it is still on.
  for (auto it = self->outputs_.begin(); it != self->outputs_.end(); ++it) {
    if ((*it)->name != name) continue;
    // The proxy goes before the entry its listener points to, and the loop ends with the erase,
    // which invalidates the iterator.
    wl_output_destroy((*it)->output);
    self->outputs_.erase(it);
    self->rescale();
    return;
  }
}

// Answered only as events are dispatched; a compositor may take a window that leaves pings
// unanswered for hung.
void WaylandToplevel::ping(void* /*data*/, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}

// Only notes what is asked. The xdg_surface configure that closes the sequence puts it into
// effect, so size and full-screen state change together.
void WaylandToplevel::toplevel_configure(void* data, xdg_toplevel* /*toplevel*/, std::int32_t width,
                                         std::int32_t height, wl_array* states) {
  auto* self = static_cast<WaylandToplevel*>(data);
  self->asked_ = {width, height};
  self->asked_full_ = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) self->asked_full_ = true;
  }
}

// Applies the noted request. From a 1280 by 960 window, a full-screen configure of 1920 by 1080
// sets size_ but not windowed_, so a later configure of 0 by 0 without full screen brings 1280 by
// 960 back.
void WaylandToplevel::surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* self = static_cast<WaylandToplevel*>(data);
  xdg_surface_ack_configure(surface, serial);
  // A size of 0 leaves it to the window: its own size out of full screen.
  Size size = self->asked_;
  if (size.width <= 0 || size.height <= 0) {
    size = self->windowed_;
  } else if (!self->asked_full_) {
    self->windowed_ = size;
  }
  // A configure that only tells of focus, say, queues nothing; the first after open() or hide()
  // counts as a change, as configured_ is still false.
  const bool changed = size.width != self->size_.width || size.height != self->size_.height ||
                       self->asked_full_ != self->fullscreen_ || !self->configured_;
  self->size_ = size;
  self->fullscreen_ = self->asked_full_;
  self->configured_ = true;
  if (changed) self->events_.push_back(Event::of(Event::Kind::resized));
}

void WaylandToplevel::toplevel_close(void* data, xdg_toplevel* /*toplevel*/) {
  static_cast<WaylandToplevel*>(data)->events_.push_back(Event::of(Event::Kind::close));
}

void WaylandToplevel::surface_enter(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* self = static_cast<WaylandToplevel*>(data);
  for (const auto& o : self->outputs_) {
    if (o->output == output) o->entered = true;
  }
  self->rescale();
}

void WaylandToplevel::surface_leave(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* self = static_cast<WaylandToplevel*>(data);
  for (const auto& o : self->outputs_) {
    if (o->output == output) o->entered = false;
  }
  self->rescale();
}

void WaylandToplevel::output_scale(void* data, wl_output* /*output*/, std::int32_t factor) {
  auto* output = static_cast<Output*>(data);
  output->scale = std::max(1, factor);
  output->owner->rescale();
}

void WaylandToplevel::rescale() {
  // The sharpest of the outputs the window is on: on a scaled output every pixel of the picture's
  // buffer is one of the screen's.
  int scale = 1;
  for (const auto& o : outputs_) {
    if (o->entered) scale = std::max(scale, o->scale);
  }
  if (compositor_version_ < 3) scale = 1;
  if (scale == scale_ || surface_ == nullptr) return;
  scale_ = scale;
  // Takes effect with the next buffer, which is of the new size (resized).
  wl_surface_set_buffer_scale(surface_, scale_);
  events_.push_back(Event::of(Event::Kind::resized));
  // The pointer's image follows the scale.
  if (cursor_theme_ != nullptr) {
    wl_cursor_theme_destroy(cursor_theme_);
    cursor_theme_ = nullptr;
  }
  apply_pointer();
}

// The mask is the full set of devices at this moment, not a change, so it is compared with the
// ones held.
void WaylandToplevel::seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<WaylandToplevel*>(data);
  const bool keys = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keys && self->keyboard_ == nullptr) {
    self->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->keyboard_, &KEYBOARD, self);
  } else if (!keys && self->keyboard_ != nullptr) {
    wl_keyboard_destroy(self->keyboard_);
    self->keyboard_ = nullptr;
    // The release of a held key can no longer arrive, and without this the key would repeat on.
    self->repeating_ = false;
  }
  if (pointer && self->pointer_ == nullptr) {
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &POINTER, self);
  } else if (!pointer && self->pointer_ != nullptr) {
    wl_pointer_destroy(self->pointer_);
    self->pointer_ = nullptr;
    self->pointer_inside_ = false;
  }
}

// The descriptor is the window's to close on every way out; the mapping outlives it. A keymap that
// cannot be mapped or compiled leaves the former one in use.
void WaylandToplevel::keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format,
                             std::int32_t fd, std::uint32_t size) {
  auto* self = static_cast<WaylandToplevel*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || self->xkb_ == nullptr || size == 0) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // The size counts the terminating zero, which is not part of the text.
  xkb_keymap* keymap =
      xkb_keymap_new_from_buffer(self->xkb_, static_cast<const char*>(text), size - 1,
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr) return;
  if (self->state_ != nullptr) xkb_state_unref(self->state_);
  if (self->keymap_ != nullptr) xkb_keymap_unref(self->keymap_);
  self->keymap_ = keymap;
  self->state_ = xkb_state_new(keymap);
}

void WaylandToplevel::keyboard_leave(void* data, wl_keyboard* /*keyboard*/,
                                     std::uint32_t /*serial*/, wl_surface* /*surface*/) {
  auto* self = static_cast<WaylandToplevel*>(data);
  // Keys held as the focus goes are not seen going up.
  self->repeating_ = false;
  self->left_alt_down_ = false;
}

// Queues a press at once and sets the repeat for dispatch(). Only the last key pressed repeats:
// with A held, pressing B takes the repeat over, letting go of A then changes nothing, and
// pressing a key that does not repeat, as Shift mostly does not, ends it.
void WaylandToplevel::key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                          std::uint32_t /*time*/, std::uint32_t code, std::uint32_t state) {
  auto* self = static_cast<WaylandToplevel*>(data);
  const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (code == EVDEV_LEFT_ALT) self->left_alt_down_ = down;
  if (!down) {
    if (self->repeating_ && code == self->repeat_code_) self->repeating_ = false;
    return;
  }
  self->key_down(code, false);
  // The compositor repeats nothing itself: a key the layout repeats is repeated here while held.
  const xkb_keycode_t keycode = code + 8;
  if (self->keymap_ != nullptr && self->repeat_rate_ > 0 &&
      xkb_keymap_key_repeats(self->keymap_, keycode) != 0) {
    self->repeating_ = true;
    self->repeat_code_ = code;
    self->repeat_at_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(self->repeat_delay_ms_);
  } else if (self->repeating_) {
    self->repeating_ = false;
  }
}

// Queues the key itself and, when it types something, a text event right after it. Shift and A on
// a US layout give a key with letter a and shift set, then the text A. Alt follows the left key
// alone, so AltGr types its characters without counting as alt.
void WaylandToplevel::key_down(std::uint32_t code, bool repeat) {
  Event pressed = Event::of(Event::Kind::key);
  pressed.usage = usage_of_evdev(code);
  pressed.repeat = repeat;
  pressed.mods.alt = left_alt_down_;
  std::string text;
  if (state_ != nullptr) {
    // XKB key codes are the Linux input codes plus 8: A is 30 here and 38 there.
    const xkb_keycode_t keycode = code + 8;
    pressed.mods.shift =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    pressed.mods.ctrl =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    pressed.mods.num_lock =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0;
    // The letter on the key is its symbol with no modifier, in the layout in use.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
    const xkb_keysym_t* syms = nullptr;
    if (layout != XKB_LAYOUT_INVALID &&
        xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) == 1) {
      const std::uint32_t c = xkb_keysym_to_utf32(syms[0]);
      if (c >= 'a' && c <= 'z') pressed.letter = c;
    }
    char utf8[64];
    // The length is that of the whole text even when the buffer cuts it, so one of 64 or more is
    // left out. Ctrl and A come back as the byte 1 and give no text, while the letter above is
    // still set.
    const int length = xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
    // Control characters are the key's own business (Ctrl with a letter, Escape, Enter).
    if (length > 0 && static_cast<std::size_t>(length) < sizeof utf8 &&
        static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7F) {
      text.assign(utf8, static_cast<std::size_t>(length));
    }
  }
  events_.push_back(pressed);
  if (!text.empty()) {
    Event typed = Event::of(Event::Kind::text);
    typed.text = std::move(text);
    events_.push_back(std::move(typed));
  }
}

// The compositor does the counting, so key() does not feed presses into the state as well. The
// group goes in as the locked layout.
void WaylandToplevel::modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                                std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
  auto* self = static_cast<WaylandToplevel*>(data);
  if (self->state_ != nullptr) {
    xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
  }
}

void WaylandToplevel::repeat_info(void* data, wl_keyboard* /*keyboard*/, std::int32_t rate,
                                  std::int32_t delay) {
  auto* self = static_cast<WaylandToplevel*>(data);
  self->repeat_rate_ = std::max(0, rate);
  self->repeat_delay_ms_ = std::max(0, delay);
  if (self->repeat_rate_ == 0) self->repeating_ = false;
}

// The serial must be kept, as set_cursor is honoured only with that of the latest enter. The
// cursor's image is undefined on entering, so it is set each time.
void WaylandToplevel::pointer_enter(void* data, wl_pointer* /*pointer*/, std::uint32_t serial,
                                    wl_surface* /*surface*/, std::int32_t /*x*/,
                                    std::int32_t /*y*/) {
  auto* self = static_cast<WaylandToplevel*>(data);
  self->pointer_serial_ = serial;
  self->pointer_inside_ = true;
  self->apply_pointer();
}

void WaylandToplevel::pointer_leave(void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                                    wl_surface* /*surface*/) {
  static_cast<WaylandToplevel*>(data)->pointer_inside_ = false;
}

void WaylandToplevel::pointer_motion(void* data, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                                     std::int32_t /*x*/, std::int32_t /*y*/) {
  static_cast<WaylandToplevel*>(data)->events_.push_back(Event::of(Event::Kind::pointer_moved));
}

void WaylandToplevel::show_pointer(bool visible) {
  if (visible == pointer_visible_) return;
  pointer_visible_ = visible;
  apply_pointer();
}

void WaylandToplevel::apply_pointer() {
  if (pointer_ == nullptr || !pointer_inside_) return;
  if (!pointer_visible_) {
    wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
    return;
  }
  // The desktop's arrow, from the cursor theme the environment names (libwayland-cursor's own
  // when there is none).
  if (cursor_theme_ == nullptr) {
    const char* theme = std::getenv("XCURSOR_THEME");
    // A size the variable gives badly (not a number, 0, absurdly large) is the default's.
    const char* size = std::getenv("XCURSOR_SIZE");
    const auto asked = size != nullptr ? whole_number(size, 1, 512) : std::nullopt;
    // The theme is loaded in buffer pixels: 24 units at scale 2 make 48.
    const int pixels = static_cast<int>(asked.value_or(CURSOR_SIZE)) * scale_;
    cursor_theme_ = wl_cursor_theme_load(theme, pixels, shm_);
  }
  wl_cursor* cursor = nullptr;
  if (cursor_theme_ != nullptr) {
    cursor = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
    if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursor_theme_, "default");
  }
  if (cursor == nullptr || cursor->image_count == 0) {
    wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
    return;
  }
  wl_cursor_image* image = cursor->images[0];
  if (cursor_surface_ == nullptr) cursor_surface_ = wl_compositor_create_surface(compositor_);
  if (compositor_version_ >= 3) wl_surface_set_buffer_scale(cursor_surface_, scale_);
  wl_surface_attach(cursor_surface_, wl_cursor_image_get_buffer(image), 0, 0);
  wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(cursor_surface_);
  // The hotspot is in image pixels but wanted in surface units: 8 at scale 2 becomes 4.
  wl_pointer_set_cursor(pointer_, pointer_serial_, cursor_surface_,
                        static_cast<std::int32_t>(image->hotspot_x) / scale_,
                        static_cast<std::int32_t>(image->hotspot_y) / scale_);
}

// Sends the request only; fullscreen_ and size_ follow in surface_configure(). The output is an
// index into outputs_, and one out of range, such as -1, leaves the choice to the compositor.
void WaylandToplevel::set_fullscreen(bool full, int output) {
  if (toplevel_ == nullptr) return;
  // The answer is a configure.
  if (full) {
    const bool known = output >= 0 && static_cast<std::size_t>(output) < outputs_.size();
    xdg_toplevel_set_fullscreen(
        toplevel_, known ? outputs_[static_cast<std::size_t>(output)]->output : nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(toplevel_);
  }
  wl_display_flush(display_);
}

void WaylandToplevel::hide() {
  if (surface_ == nullptr || !configured_) return;
  // No buffer unmaps the window; showing it again starts over with a configure.
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  configured_ = false;
  repeating_ = false;
}

// Unlike open() it leaves the resized event queued, so the caller learns that the window needs a
// picture again. After a timeout configured_ stays false and another call tries afresh.
void WaylandToplevel::show() {
  if (surface_ == nullptr || configured_) return;
  wait_configured();
}

// Gives the descriptor to poll, or -1 when the thread must not sleep because events wait or there
// is no working connection. A descriptor comes with a read prepared, so after_sleep() must follow
// it, once; after -1 no read is pending and it must not be called.
int WaylandToplevel::before_sleep() {
  if (display_ == nullptr || lost_) return -1;
  dispatch();
  if (!events_.empty() || lost_) return -1;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (!events_.empty() || lost_) return -1;
  }
  // Last before the sleep, so that requests made by the callbacks, such as a pong, are not held
  // back through it.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    lost_ = true;
    return -1;
  }
  return wl_display_get_fd(display_);
}

// Ends the prepared read one way or the other: skipping it would leave libwayland waiting for this
// reader and stall the reads of other threads.
void WaylandToplevel::after_sleep(bool readable) {
  if (display_ == nullptr) return;
  if (readable) {
    if (wl_display_read_events(display_) < 0) lost_ = true;
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) lost_ = true;
}

// Reads nothing from the socket: it runs the callbacks for events already queued and makes at most
// one repeat a call.
void WaylandToplevel::dispatch() {
  if (display_ == nullptr) return;
  if (wl_display_dispatch_pending(display_) < 0) lost_ = true;
  if (wl_display_get_error(display_) != 0) lost_ = true;
  if (repeating_ && std::chrono::steady_clock::now() >= repeat_at_) {
    key_down(repeat_code_, true);
    // Counted from the moment due, not from now, to hold the pace. At 25 a second the step is 40
    // ms: due at 600 and handled at 603, the next is at 640; handled at 900, the next is at 900,
    // not seven at once.
    repeat_at_ += std::chrono::microseconds(1'000'000 / std::max(1, repeat_rate_));
    // A thread that slept long does not make up the repeats it missed.
    repeat_at_ = std::max(repeat_at_, std::chrono::steady_clock::now());
  }
}

// Rounded up, so that a poll with this timeout does not wake just short of the moment and spin:
// 0.4 ms left gives 1. An overdue repeat gives 0, and -1, no repeat, is poll's own value for no
// timeout.
int WaylandToplevel::ms_until_repeat() const {
  if (!repeating_) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(repeat_at_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

std::vector<WaylandToplevel::Event> WaylandToplevel::take_events() {
  std::vector<Event> taken;
  taken.swap(events_);
  return taken;
}

}  // namespace veldorin::platform
