// The way a window's picture is drawn on the window's thread: into the window's own memory by the
// processor (surface_painter.h), or into a texture a renderer draws (texture_painter.h). The
// window chooses one when it opens and hands every frame and every present to it.
#pragma once

#include "platform/sdl/frame_handover.h"

namespace veldorin::platform {

class WindowPainter {
 public:
  virtual ~WindowPainter() = default;

  // Takes `frame` into the picture (its colours looked up as they stood when composed).
  virtual void show_frame(const ComposedFrame& frame) = 0;
  // Shows the picture, with black bars around: what changed since the last present(), or all of
  // it after a new layout or once the window system lost what it showed.
  virtual void present() = 0;
  // The window system lost what the window showed (exposed, shown again): all of it is sent.
  virtual void send_whole() = 0;
  // No picture until the next frame: the window is black (shown again, or just opened).
  virtual void forget_picture() = 0;
};

}  // namespace veldorin::platform
