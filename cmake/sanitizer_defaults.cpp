// Compiled into every program of the sanitizer and fuzz builds: the runtimes read these hooks at
// start-up, before main, so the options hold however the program is started.

extern "C" {

const char* __asan_default_options() {
  return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
         "strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}

// A leak check that found only what is suppressed below says nothing: the live tests hold the
// show's standard error to what the show itself tells.
const char* __lsan_default_options() {
  return "print_suppressions=0";
}

// D-Bus, which SDL's video and audio set-up open, keeps its connection's buffers to the end of
// the process by design; so does libpulse some of what it sets up for a connection to a
// PulseAudio server (SDL's pulseaudio driver). SDL 2.26's Wayland driver and libdecor, which it
// decorates windows with, keep a few objects they make while handling the compositor's events
// (its outputs, seat and frame) past their shutdown, and one it makes as it hides a window
// (through the screen window's hide(), which itself allocates nothing); the request by which
// SDL's event queue wakes the window's thread on Wayland (what the window pump's wake() posts,
// allocating nothing either) is never answered once the compositor has gone. SDL's own frames
// carry no stack of their own: the Wayland test asks for whole stacks, which these names are
// found in.
const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libpulse.so\n"
         "leak:libdecor-0.so\n"
         "leak:wl_display_dispatch_queue_pending\n"
         "leak:WindowPump::wake\n"
         "leak:ScreenWindow::hide\n";
}

// Libraries loaded at run time (SDL loads the X11 and GL libraries that way) stay loaded until
// the process ends. Unloaded, whatever their globals still held would be reported as leaked, with
// an allocation stack that ends in a module no longer there; loaded, the leak check sees through
// their globals like through any other library's.
int dlclose(void* /*handle*/) {
  return 0;
}
}
