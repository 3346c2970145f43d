// Presenting at the display's refreshes through the X server's Present extension. The picture is
// drawn into shared memory, put into a pixmap of the window's size and presented for a refresh
// the server counts (its msc); the server tells when it showed it, and at which refresh, so that
// the window's thread can wake at the completion and draw the next refresh's picture then. Where
// the server lacks Present or shared memory, or the window's pixels are not 8-bit red, green and
// blue in 32 bits, nothing is set up and the window draws as before.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace veldorin::platform {

class XPresent {
 public:
  XPresent() = default;
  ~XPresent();
  XPresent(const XPresent&) = delete;
  XPresent& operator=(const XPresent&) = delete;

  // Starts presenting into `window`'s X window. False when it cannot be done here.
  bool open(SDL_Window* window);
  void close();
  bool is_open() const { return display_ != nullptr; }

  // The picture's memory at the window's size (made again for a new size): 32-bit pixels, red in
  // bits 16 to 23. Nullptr when it cannot be made. Its pixels may be written only while no
  // present waits for its completion.
  SDL_Surface* surface(int width, int height);

  // Puts the rows in `rects` (all of them when `count` is 0) into the pixmap and presents it for
  // refresh `msc` (the next one when 0 or already past). Serial numbers count up from 1.
  bool present(const SDL_Rect* rects, int count, std::uint64_t msc);
  // Asks to be told of refresh `msc` (the present one when 0) without presenting anything.
  void notify_at(std::uint64_t msc);
  // A present or a notice asked for and not yet told.
  bool waiting() const { return outstanding_ > 0; }
  std::uint32_t last_serial() const { return serial_; }

  struct Completion {
    bool presented;  // a picture (false: a notice of a refresh)
    bool skipped;    // the picture was passed over for a newer one
    std::uint32_t serial;
    std::uint64_t ust_us;  // the refresh on the monotonic clock, in microseconds
    std::uint64_t msc;
  };
  // What the server has told since the last call (reading the connection if it holds anything).
  std::vector<Completion> take_completions();
  // True when the server's completions wait to be taken without another read of the connection.
  bool completions_queued();

 private:
  void free_picture();

  void* display_ = nullptr;     // Display*
  void* connection_ = nullptr;  // xcb_connection_t*
  void* special_ = nullptr;     // xcb_special_event_t*
  unsigned long window_ = 0;
  unsigned long pixmap_ = 0;
  void* gc_ = nullptr;
  void* visual_ = nullptr;
  int depth_ = 0;
  void* image_ = nullptr;     // XImage*
  void* shm_info_ = nullptr;  // XShmSegmentInfo*
  SDL_Surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t event_id_ = 0;
  std::uint32_t serial_ = 0;
  int outstanding_ = 0;
  std::vector<Completion> queued_;
};

}  // namespace veldorin::platform
