/*
 * Draws into shared memory, copies that into a pixmap and has the X server show the pixmap at a
 * chosen refresh. open() comes first, then surface() for the picture at the current size, then
 * present(). Answers arrive on an xcb event queue apart from SDL's, and completions_queued() moves
 * them into queued_ for take_completions(). outstanding_ joins the two directions: requests raise
 * it and completions lower it. Built without X11 or Present, the class is a set of stubs that
 * report failure.
 */
#include "platform/sdl/x_present.h"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELDORIN_X_PRESENT)
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include "platform/sdl/x11_functions.h"
#endif

namespace veldorin::platform {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELDORIN_X_PRESENT)
namespace {

Display* as_display(void* d) {
  return static_cast<Display*>(d);
}
xcb_connection_t* as_connection(void* c) {
  return static_cast<xcb_connection_t*>(c);
}

// An error while the shared memory is attached (a server on another machine cannot reach it) is
// the answer, not a fault.
bool attach_failed = false;
// In place only around the attach in surface(). Returning lets Xlib carry on, where its default
// handler would end the process.
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

}  // namespace

// close() sends requests to the X server, so an open object must go before SDL closes the display.
XPresent::~XPresent() {
  close();
}

// Stores nothing until the checks have passed, so a false return leaves the object closed. A
// former window is given up first in either case.
bool XPresent::open(SDL_Window* window) {
  close();
  const auto x11 = x11_window_of(window);
  if (!x11) return false;
  Display* display = x11->display;
  if (!XShmQueryExtension(display)) return false;
  xcb_connection_t* c = XGetXCBConnection(display);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_present_id);
  if (ext == nullptr || !ext->present) return false;
  xcb_present_query_version_reply_t* version =
      xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr);
  if (version == nullptr) return false;
  std::free(version);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, x11->window, &attributes)) return false;
  const Visual* v = attributes.visual;
  // Pixels are copied without conversion, so the visual must have the layout of the SDL surface
  // made later: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
  if (v == nullptr || (attributes.depth != 24 && attributes.depth != 32) ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
    return false;
  }
  display_ = display;
  connection_ = c;
  window_ = x11->window;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  event_id_ = xcb_generate_id(c);
  xcb_present_select_input(c, event_id_, static_cast<xcb_window_t>(window_),
                           XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  // Takes the events for event_id_ out of the common queue, where SDL's event loop would otherwise
  // read them.
  special_ = xcb_register_for_special_xge(c, &xcb_present_id, event_id_, nullptr);
  xcb_flush(c);
  return true;
}

// A null display_ marks the closed state, so a second call does nothing. Completions still owed
// are forgotten, but serial_ runs on, so a reopened window does not start again at 1.
void XPresent::close() {
  if (display_ == nullptr) return;
  free_picture();
  xcb_connection_t* c = as_connection(connection_);
  if (special_ != nullptr) {
    xcb_unregister_for_special_event(c, static_cast<xcb_special_event_t*>(special_));
  }
  xcb_present_select_input(c, event_id_, static_cast<xcb_window_t>(window_), 0);
  xcb_flush(c);
  special_ = nullptr;
  display_ = nullptr;
  connection_ = nullptr;
  outstanding_ = 0;
  queued_.clear();
}

// Also called by surface() when it gives up midway, hence the test of each handle. The SDL surface
// goes first, as its pixels lie in the shared memory released below.
void XPresent::free_picture() {
  Display* d = as_display(display_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  auto* image = static_cast<XImage*>(image_);
  auto* shm = static_cast<XShmSegmentInfo*>(shm_info_);
  if (shm != nullptr) {
    XShmDetach(d, shm);
    // Waits until the server has handled the detach, and the copies asked for before it, before
    // the memory is unmapped here.
    XSync(d, False);
    if (shm->shmaddr != nullptr) shmdt(shm->shmaddr);
    delete shm;
  }
  if (image != nullptr) {
    // The pixels belonged to the shared segment, so the image must go without them.
    image->data = nullptr;
    XDestroyImage(image);
  }
  if (gc_ != nullptr) XFreeGC(d, static_cast<GC>(gc_));
  if (pixmap_ != 0) XFreePixmap(d, pixmap_);
  image_ = nullptr;
  shm_info_ = nullptr;
  gc_ = nullptr;
  pixmap_ = 0;
  width_ = height_ = 0;
}

// The surface stays owned here and holds until close() or a call with another size. The old
// picture is freed before the new one is tried, so a failure then leaves none.
SDL_Surface* XPresent::surface(int width, int height) {
  if (display_ == nullptr || width <= 0 || height <= 0) return nullptr;
  if (surface_ != nullptr && width == width_ && height == height_) return surface_;
  free_picture();
  Display* d = as_display(display_);
  auto* shm = new XShmSegmentInfo{};
  shm_info_ = shm;
  XImage* image =
      XShmCreateImage(d, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                      nullptr, shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // A server may pack depth 24 into 3 bytes per pixel; the SDL surface below counts on 4.
  if (image == nullptr || image->bits_per_pixel != 32) {
    if (image != nullptr) XDestroyImage(image);
    delete shm;
    shm_info_ = nullptr;
    return nullptr;
  }
  image_ = image;
  // Uses the row length Xlib chose, padding included. For 1920 by 1080 with rows of 7680 bytes
  // this is 8,294,400 bytes.
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
  shm->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm->shmid < 0) {
    free_picture();
    return nullptr;
  }
  shm->shmaddr = static_cast<char*>(shmat(shm->shmid, nullptr, 0));
  // shmat fails with -1, not null. The segment is marked for removal here because a System V
  // segment would otherwise outlive the process.
  if (shm->shmaddr == reinterpret_cast<char*>(-1)) {
    shm->shmaddr = nullptr;
    shmctl(shm->shmid, IPC_RMID, nullptr);
    free_picture();
    return nullptr;
  }
  shm->readOnly = False;
  image->data = shm->shmaddr;
  // Lets errors of earlier requests reach the usual handler, so that they are not taken for a
  // failed attach. The XSync after the attach brings its own error in before that handler is put
  // back.
  XSync(d, False);
  attach_failed = false;
  auto* before = XSetErrorHandler(note_attach_error);
  XShmAttach(d, shm);
  XSync(d, False);
  XSetErrorHandler(before);
  // Once both sides hold it, the segment goes with the last of them, however the process ends.
  shmctl(shm->shmid, IPC_RMID, nullptr);
  // Clearing shm_info_ keeps free_picture() from detaching a segment the server never attached.
  if (attach_failed) {
    shmdt(shm->shmaddr);
    shm->shmaddr = nullptr;
    delete shm;
    shm_info_ = nullptr;
    free_picture();
    return nullptr;
  }
  pixmap_ = XCreatePixmap(d, window_, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          static_cast<unsigned>(depth_));
  gc_ = XCreateGC(d, pixmap_, 0, nullptr);
  // Only wraps the shared memory: drawing into it changes what present() copies, and
  // SDL_FreeSurface leaves the memory alone.
  surface_ = SDL_CreateRGBSurfaceWithFormatFrom(shm->shmaddr, width, height, 32,
                                                image->bytes_per_line, SDL_PIXELFORMAT_RGB888);
  if (surface_ == nullptr) {
    free_picture();
    return nullptr;
  }
  width_ = width;
  height_ = height;
  return surface_;
}

// Rectangles go to the same place in the pixmap, which keeps the rest from earlier calls, so the
// caller must name all that changed. A new pixmap starts undefined: the first present at a new
// size must cover it whole. Rectangles are not clipped here.
bool XPresent::present(const SDL_Rect* rects, int count, std::uint64_t msc) {
  if (surface_ == nullptr) return false;
  Display* d = as_display(display_);
  auto* image = static_cast<XImage*>(image_);
  auto* gc = static_cast<GC>(gc_);
  if (count == 0) {
    XShmPutImage(d, pixmap_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width_),
                 static_cast<unsigned>(height_), False);
  }
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    XShmPutImage(d, pixmap_, gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                 static_cast<unsigned>(r.h), False);
  }
  // Copied at the refresh, so that the pixmap is free again once the server says it is shown.
  xcb_connection_t* c = as_connection(connection_);
  xcb_present_pixmap(c, static_cast<xcb_window_t>(window_), static_cast<xcb_pixmap_t>(pixmap_),
                     ++serial_, 0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_COPY, msc, 0, 0, 0,
                     nullptr);
  ++outstanding_;
  XFlush(d);
  xcb_flush(c);
  return true;
}

// Shares the serial numbers and outstanding_ with present(), so waiting() is true for a notice
// too.
void XPresent::notify_at(std::uint64_t msc) {
  if (display_ == nullptr) return;
  xcb_connection_t* c = as_connection(connection_);
  xcb_present_notify_msc(c, static_cast<xcb_window_t>(window_), ++serial_, msc, 0, 0);
  ++outstanding_;
  xcb_flush(c);
}

// With two answers owed and one arrived, the first look takes it and lowers outstanding_ to 1, the
// second finds nothing and ends the loop, and the result is true.
bool XPresent::completions_queued() {
  // Each completion answers a picture or a refresh asked for. With none outstanding nothing can
  // come, and a look would still read the connection (a failed read each time the thread sleeps).
  if (special_ == nullptr || outstanding_ == 0) return !queued_.empty();
  auto* se = static_cast<xcb_special_event_t*>(special_);
  xcb_connection_t* c = as_connection(connection_);
  // Taken while some are still owed: a look past the last one owed would only fail to read.
  while (outstanding_ > 0) {
    xcb_generic_event_t* e = xcb_poll_for_special_event(c, se);
    if (e == nullptr) break;
    auto* g = reinterpret_cast<xcb_present_generic_event_t*>(e);
    if (g->evtype == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
      auto* n = reinterpret_cast<xcb_present_complete_notify_event_t*>(e);
      queued_.push_back({n->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP,
                         n->mode == XCB_PRESENT_COMPLETE_MODE_SKIP, n->serial, n->ust, n->msc});
      if (outstanding_ > 0) --outstanding_;
    }
    std::free(e);
  }
  return !queued_.empty();
}

// Looks once more for arrivals, then swaps, which leaves queued_ empty for the next call.
std::vector<XPresent::Completion> XPresent::take_completions() {
  completions_queued();
  std::vector<Completion> taken;
  taken.swap(queued_);
  return taken;
}

#else

XPresent::~XPresent() = default;
bool XPresent::open(SDL_Window*) {
  return false;
}
void XPresent::close() {}
void XPresent::free_picture() {}
SDL_Surface* XPresent::surface(int, int) {
  return nullptr;
}
bool XPresent::present(const SDL_Rect*, int, std::uint64_t) {
  return false;
}
void XPresent::notify_at(std::uint64_t) {}
bool XPresent::completions_queued() {
  return false;
}
std::vector<XPresent::Completion> XPresent::take_completions() {
  return {};
}

#endif

}  // namespace veldorin::platform
