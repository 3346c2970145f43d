// The show's one main program: the scenes in their fixed order, the Escape checks between them
// and the orderly end.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/host.h"

namespace veldorin {

inline constexpr float FIRST_PICTURE_PAUSE = 1.0f;
inline constexpr float SCENE_PAUSE = 4.0f;
inline constexpr std::int16_t SILENCE_FREQUENCY = 37;

// Runs the whole show; returns only through end_show or a fatal error.
void run_show();

// True exactly when one key read without waiting is Escape (code 27).
bool escape_pressed();

// Turns the black pixels of the band's right part (columns 250..319, rows 50..149) into colour 7.
void touch_up_band();

// Events stopped, files closed, sound off, display restored, exit with status 0.
[[noreturn]] void end_show();

// Runs the show on `host` from a fresh process state and returns its exit status. This is the
// outermost frame: it alone catches the fatal error and the end of the program.
int run_program(platform::Host& host);

// Runs the show `runs` times back to back (0: without a limit), each run from a fresh process
// state as a new process would have it, on the host's next run (Host::start_next_run). Only a run
// that ended by itself lets the next one start: an Escape, the host ending it (the window closed,
// a signal, the end of its input) or a fatal error ends the loop. Returns the last run's status.
// `after_run`, when given, is called after each run with its number (a soak measures there).
int run_program_loop(platform::Host& host, std::int64_t runs,
                     const std::function<void(std::int64_t run)>& after_run = {});

// True when the last run reached the show's end by itself, with no Escape read on the way.
bool show_ended_by_itself();

// The same outermost frame around any body (tests run single operations under it).
int run_guarded(platform::Host& host, void (*body)());

// Every process-wide state back to its value at program start.
void reset_program_state();

// Marks the start of a scene operation in the trace.
void trace_scene(const char* name);

}  // namespace veldorin
