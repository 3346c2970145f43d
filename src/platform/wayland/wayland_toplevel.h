// A window of the show's own on a Wayland compositor, made through libwayland alone: its shell
// surface (xdg-shell), the compositor's decorations where it draws them (xdg-decoration; a plain
// window otherwise), the keyboard through xkbcommon, the pointer, full screen and the outputs'
// scale. It holds no picture: the surface is drawn by whoever takes surface() and shm(), on the
// same thread, whose frame callbacks and buffer releases are served by dispatch().
//
// A toolkit's Wayland window would load GL for every window, which drawn by the processor costs
// several times the memory of the whole show; this one loads nothing of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_translation.h"

struct wl_array;
struct wl_compositor;
struct wl_keyboard_listener;
struct wl_output_listener;
struct wl_pointer_listener;
struct wl_registry_listener;
struct wl_seat_listener;
struct wl_surface_listener;
struct xdg_surface_listener;
struct xdg_toplevel_listener;
struct xdg_wm_base_listener;
struct zxdg_toplevel_decoration_v1_listener;
struct wl_cursor_theme;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace veldorin::platform {

class WaylandToplevel {
 public:
  // What the compositor told of the window since it was last asked (take_events).
  struct Event {
    enum class Kind {
      key,      // a key went down (or repeats): usage, mods, letter, repeat
      text,     // the text the layout makes of the key before
      close,    // the viewer asks the window to close
      resized,  // buffer_size() or the scale changed, or the window went to or from full screen
      pointer_moved,  // the pointer moved over the window
    };
    Kind kind = Kind::key;
    int usage = 0;
    KeyModifiers mods;
    char32_t letter = 0;  // the lower-case letter the layout puts on the key, or 0
    bool repeat = false;
    std::string text;

    static Event of(Kind kind) {
      Event e;
      e.kind = kind;
      return e;
    }
  };
  struct Size {
    int width = 0;
    int height = 0;
  };

  WaylandToplevel() = default;
  ~WaylandToplevel();
  WaylandToplevel(const WaylandToplevel&) = delete;
  WaylandToplevel& operator=(const WaylandToplevel&) = delete;

  // Connects to the compositor the environment names and maps a window of `size` (in the
  // compositor's units), titled `title`, once the compositor has configured it. False with the
  // reason when the compositor cannot be reached or lacks what a window needs (shared memory, the
  // shell); nothing is left open then.
  bool open(Size size, const char* title, std::string& why);
  bool is_open() const { return toplevel_ != nullptr; }

  wl_display* display() const { return display_; }
  wl_surface* surface() const { return surface_; }
  wl_shm* shm() const { return shm_; }
  // The size of the buffers that fill the window: its size times the scale of its outputs.
  Size buffer_size() const { return {size_.width * scale_, size_.height * scale_}; }
  int scale() const { return scale_; }

  // Full screen on the output of index `output` in the order the compositor announced them (the
  // order SDL numbers its displays in), or on the one the compositor chooses when there is no
  // such output; or back to the window.
  void set_fullscreen(bool full, int output = -1);
  bool fullscreen() const { return fullscreen_; }
  // The compositor draws the window's title bar and borders (else the window is a plain one).
  bool decorated() const { return decorated_; }
  // The window goes from the screen, and comes back configured again (its first buffer maps it).
  void hide();
  void show();
  // The pointer over the window is shown or hidden.
  void show_pointer(bool visible);

  // The sleep on the connection, in two halves around a poll of the descriptor: before_sleep()
  // serves what was read already and sends what is asked; -1 when that gave events to take (the
  // sleep is then skipped), else the descriptor. after_sleep() must follow every before_sleep()
  // that gave a descriptor: it reads what came and serves it.
  int before_sleep();
  void after_sleep(bool readable);
  // Serves what came without waiting, and the held key's repeats that are due.
  void dispatch();
  // The milliseconds until the held key repeats, -1 when none is held.
  int ms_until_repeat() const;
  std::vector<Event> take_events();
  // The connection broke (the compositor went away): nothing of the window can be reached.
  bool lost() const { return lost_; }

 private:
  struct Output {
    WaylandToplevel* owner = nullptr;
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
    bool entered = false;
  };

  static const ::wl_registry_listener REGISTRY;
  static const ::xdg_wm_base_listener WM_BASE;
  static const ::xdg_surface_listener XDG_SURFACE;
  static const ::xdg_toplevel_listener TOPLEVEL;
  static const ::wl_surface_listener SURFACE;
  static const ::wl_output_listener OUTPUT;
  static const ::wl_seat_listener SEAT;
  static const ::wl_keyboard_listener KEYBOARD;
  static const ::wl_pointer_listener POINTER;
  static const ::zxdg_toplevel_decoration_v1_listener DECORATION;

  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void global_remove(void* data, wl_registry* registry, std::uint32_t name);
  static void ping(void* data, xdg_wm_base* base, std::uint32_t serial);
  static void surface_configure(void* data, xdg_surface* surface, std::uint32_t serial);
  static void toplevel_configure(void* data, xdg_toplevel* toplevel, std::int32_t width,
                                 std::int32_t height, wl_array* states);
  static void toplevel_close(void* data, xdg_toplevel* toplevel);
  static void surface_enter(void* data, wl_surface* surface, wl_output* output);
  static void surface_leave(void* data, wl_surface* surface, wl_output* output);
  static void output_scale(void* data, wl_output* output, std::int32_t factor);
  static void seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void keyboard_leave(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                             wl_surface* surface);
  static void key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                  std::uint32_t code, std::uint32_t state);
  static void modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group);
  static void repeat_info(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);
  static void pointer_enter(void* data, wl_pointer* pointer, std::uint32_t serial,
                            wl_surface* surface, std::int32_t x, std::int32_t y);
  static void pointer_leave(void* data, wl_pointer* pointer, std::uint32_t serial,
                            wl_surface* surface);
  static void pointer_motion(void* data, wl_pointer* pointer, std::uint32_t time, std::int32_t x,
                             std::int32_t y);

  bool wait_configured();
  void key_down(std::uint32_t code, bool repeat);
  void apply_pointer();
  void rescale();
  void close_all();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositor_version_ = 0;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;  // in the order the compositor announced them

  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;

  Size size_;      // in the compositor's units, as last configured
  Size windowed_;  // the window's own size, out of full screen
  Size asked_;     // of the configure on its way
  bool asked_full_ = false;
  bool fullscreen_ = false;
  bool configured_ = false;
  bool decorated_ = false;
  int scale_ = 1;

  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  bool left_alt_down_ = false;
  // Key repeat as the compositor tells it: `rate` a second after `delay` ms; 0 for none.
  int repeat_rate_ = 25;
  int repeat_delay_ms_ = 600;
  std::uint32_t repeat_code_ = 0;
  bool repeating_ = false;
  std::chrono::steady_clock::time_point repeat_at_;

  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;
  std::uint32_t pointer_serial_ = 0;
  bool pointer_inside_ = false;
  bool pointer_visible_ = true;

  std::vector<Event> events_;
  bool lost_ = false;
};

}  // namespace veldorin::platform
