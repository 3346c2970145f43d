// A window of another program's, as a screen saver makes one for the show to draw into: opened
// at the size given, mapped, its id printed (0x hexadecimal) once it is on the screen. Then it
// reads commands on standard input, one a line, and answers each once the server has carried it
// out: "size WIDTH HEIGHT" resizes it ("ok"); "state" tells whether it is on the screen and where
// ("viewable" or "unmapped", then WIDTH HEIGHT X Y); "destroy" destroys it ("ok") and ends the
// program, as does the end of standard input. With "root" it prints the root window's id instead.
//
// Usage: veldorin-test-window WIDTH HEIGHT | veldorin-test-window root
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  const bool root = argc == 2 && std::string(argv[1]) == "root";
  if (argc != 3 && !root) {
    std::cerr << "usage: veldorin-test-window WIDTH HEIGHT | veldorin-test-window root\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "veldorin-test-window: cannot open the display\n";
    return 1;
  }
  const int screen = DefaultScreen(display);
  if (root) {
    std::printf("0x%lx\n", RootWindow(display, screen));
    XCloseDisplay(display);
    return 0;
  }
  const auto width = static_cast<unsigned>(std::atoi(argv[1]));
  const auto height = static_cast<unsigned>(std::atoi(argv[2]));
  // A white background: the show's black bars are its own drawing, not the window's background.
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width,
                                            height, 0, 0, WhitePixel(display, screen));
  XStoreName(display, window, "test window");
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "size") {
      unsigned w = 0, h = 0;
      words >> w >> h;
      XResizeWindow(display, window, w, h);
      XSync(display, False);
      std::puts("ok");
      std::fflush(stdout);
    } else if (command == "state") {
      XWindowAttributes a{};
      XGetWindowAttributes(display, window, &a);
      std::printf("%s %d %d %d %d\n", a.map_state == IsViewable ? "viewable" : "unmapped", a.width,
                  a.height, a.x, a.y);
      std::fflush(stdout);
    } else if (command == "destroy") {
      break;
    }
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  std::puts("ok");
  std::fflush(stdout);
  XCloseDisplay(display);
  return 0;
}
