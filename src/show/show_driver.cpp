/*
 * Plays the show's scenes in a fixed order and turns each run into an exit status. run_guarded
 * installs the host, resets the shared state and calls the body, which for the show is run_show.
 * An Escape sets quit_requested in the show state; that closes the guards of the later scenes, so
 * a show cut short still walks down to the same closing steps. end_show leaves by throwing
 * ProgramExit, which unwinds to run_guarded. Two flags kept here outlive the run, so that
 * run_program_loop can decide whether another may follow.
 */
#include "show/show_driver.h"

#include "display/lines.h"
#include "display/screen.h"
#include "host/clock.h"
#include "host/data_list.h"
#include "host/errors.h"
#include "host/file_access.h"
#include "host/keyboard.h"
#include "host/program_end.h"
#include "host/random.h"
#include "show/carols.h"
#include "show/light_show.h"
#include "show/light_strings.h"
#include "show/melody.h"
#include "show/palettes.h"
#include "show/scroll.h"
#include "show/show_state.h"
#include "show/timing.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

// How the run under way is ending, for a loop to tell a show that ran to its end from one that
// the viewer or the host ended.
bool escape_read = false;
// Set only at the last step of run_show, so a run ended from elsewhere leaves it false.
bool end_reached = false;

ShowState& state() {
  return show_state();
}

bool show_goes_on() {
  return state().quit_requested == FLAG_FALSE;
}

// The driver's Escape check: it sets the flag and never clears it.
void check_escape() {
  poll_events();
  if (escape_pressed()) state().quit_requested = FLAG_TRUE;
  poll_events();
}

// The report of a fatal error names the driver's step and the operation within it.
void mark_step(std::uint16_t step, std::uint16_t operation = 0) {
  poll_events();
  set_error_place(step, operation);
}

}  // namespace

void trace_scene(const char* name) {
  auto& h = platform::host();
  if (h.tracing()) h.trace("scene", {{"name", std::string(name)}});
}

// Takes a key on each call, and a key other than Escape is dropped. escape_read is set even when
// the caller goes on to ignore the result.
bool escape_pressed() {
  const std::string key = read_key();
  const bool escape = key.size() == 1 && key[0] == ESCAPE_CODE;
  if (escape) escape_read = true;
  return escape;
}

// Relies on the window set by show_first_picture, where y points up: y 50..149 is screen rows
// 149..50, the same band. It has to run before reset_window.
void touch_up_band() {
  trace_scene("touch_up_band");
  for (std::int16_t x = 250; x <= 319; ++x) {
    for (std::int16_t y = 50; y <= 149; ++y) {
      poll_events();
      if (get_pixel(x, y) == 0) put_pixel(x, y, 7);
    }
  }
}

void run_show() {
  mark_step(1);
  on_music_low(1, carol_feeder);
  mark_step(2);
  seed_random(static_cast<double>(clock_seconds()));
  mark_step(3);
  build_melody_table();
  mark_step(4, 1);
  state().scene_image.create(SCENE_IMAGE_UPPER);
  mark_step(4, 2);
  state().strip_images.create(STRIP_IMAGES_UPPER);
  mark_step(5, 1);
  load_palette_file("VELDV1.PAL", state().palette_1);
  mark_step(5, 2);
  load_palette_file("VELDV2.PAL", state().palette_2);
  mark_step(5, 3);
  load_palette_file("VELDV3.PAL", state().palette_3);
  mark_step(6);
  close_all_files();
  mark_step(7);
  open_screen(GRAPHICS_MODE);
  mark_step(8);
  // The index is set once for all 768 writes, since the colour registers advance by themselves
  // after each third component. With every colour black, the first picture is drawn unseen until
  // fade_in.
  port_out(COLOUR_INDEX_PORT, 0);
  for (int i = 0; i < 256 * 3; ++i) {
    poll_events();
    port_out(COLOUR_DATA_PORT, 0);
  }
  mark_step(9);
  trace_scene("show_first_picture");
  show_first_picture();
  mark_step(10);
  delay_seconds(FIRST_PICTURE_PAUSE);
  mark_step(11);
  play_music(FIRST_CAROL_OPENING);
  mark_step(12);
  // Set before music events are switched on, so the first one delivered finds 1 and not the 0 left
  // by the reset.
  state().phrase_number = 1;
  mark_step(13);
  music_events_on();
  mark_step(14);
  if (show_goes_on()) {
    trace_scene("fade_in");
    fade_in(state().palette_1, FADE_STEPS, FLAG_TRUE);
  }
  mark_step(15);
  check_escape();
  mark_step(16);
  if (show_goes_on()) delay_seconds(SCENE_PAUSE);
  mark_step(17);
  check_escape();
  mark_step(18);
  if (show_goes_on()) {
    trace_scene("scroll_panorama");
    scroll_panorama();
    mark_step(18, 2);
    check_escape();
    mark_step(18, 3);
    // The guard was tested on entry to this block, so this runs even when Escape broke off the
    // scroll.
    touch_up_band();
  }
  mark_step(19);
  check_escape();
  mark_step(20);
  if (show_goes_on()) delay_seconds(SCENE_PAUSE);
  mark_step(21);
  check_escape();
  mark_step(22);
  if (show_goes_on()) {
    trace_scene("cross_fade");
    // The source must be the palette the last fade ended on. The last step has s = n, which gives
    // the target exactly, so this fade starts without a jump.
    cross_fade(state().palette_1, state().palette_2, FADE_STEPS, FLAG_TRUE);
  }
  mark_step(23);
  check_escape();
  mark_step(24);
  if (show_goes_on()) {
    trace_scene("cross_fade");
    cross_fade(state().palette_2, state().palette_3, FADE_STEPS, FLAG_TRUE);
  }
  mark_step(25);
  check_escape();
  mark_step(26);
  if (show_goes_on()) {
    reset_window();
    mark_step(26, 2);
    trace_scene("draw_light_strings");
    draw_light_strings();
  }
  mark_step(27);
  check_escape();
  mark_step(28);
  if (show_goes_on()) delay_seconds(SCENE_PAUSE);
  mark_step(29);
  check_escape();
  mark_step(30);
  if (show_goes_on()) {
    trace_scene("play_light_show");
    play_light_show();
  }
  mark_step(31);
  check_escape();
  mark_step(32);
  if (show_goes_on()) delay_seconds(SCENE_PAUSE);
  mark_step(33);
  check_escape();
  mark_step(34);
  if (show_goes_on()) {
    trace_scene("run_finale");
    run_finale();
  }
  mark_step(35);
  sound_tone(SILENCE_FREQUENCY, 0.0f);
  mark_step(36);
  // Must come before end_show, which never returns.
  end_reached = true;
  end_show();
}

void end_show() {
  trace_scene("end_show");
  music_events_off();  // no event is delivered any more
  close_all_files();
  stop_sound();
  release_step_clock();
  close_screen();
  throw ProgramExit{0};
}

void reset_program_state() {
  // host/ ends the program (the end of a redirected input, a fatal error) through the show's end.
  on_program_end(end_show);
  reset_show_state();
  reset_screen_state();
  reset_sound_state();
  reset_music_state();
  reset_random_state();
  reset_data_list();
  close_all_files();
  set_error_place(0, 0);
  escape_read = false;
  end_reached = false;
}

// An Escape during the scroll still lets the run reach its last step, so end_reached alone would
// not tell the two endings apart. Ask before the next reset clears both flags.
bool show_ended_by_itself() {
  return end_reached && !escape_read;
}

int run_program_loop(platform::Host& h, std::int64_t runs,
                     const std::function<void(std::int64_t run)>& after_run) {
  int status = run_program(h);
  if (after_run) after_run(1);
  // The first run is unconditional, so counting starts at 2: runs = 3 gives runs 2 and 3 here,
  // runs = 1 gives none. The host is asked for a next run only after a show that ended by itself.
  for (std::int64_t run = 2; runs == 0 || run <= runs; ++run) {
    if (!show_ended_by_itself() || !h.start_next_run()) break;
    status = run_program(h);
    if (after_run) after_run(run);
  }
  return status;
}

int run_program(platform::Host& h) {
  return run_guarded(h, run_show);
}

int run_guarded(platform::Host& h, void (*body)()) {
  platform::set_host(&h);
  reset_program_state();
  int status = 0;
  // Two nested blocks, because a ProgramExit thrown while the inner handler runs can be caught
  // only by an enclosing try. A body that simply returns leaves status 0.
  try {
    try {
      body();
    } catch (const RunTimeError& error) {
      finish_after_error(error.number, error.place);
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  if (h.tracing()) h.trace("exit", {{"status", std::int64_t{status}}});
  return status;
}

}  // namespace veldorin
