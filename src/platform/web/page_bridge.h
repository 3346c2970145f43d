// What the web host asks of the page it runs in. The page's script implements these (see
// page_bridge.js); the host is the only code that calls them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Gives the browser its turn until `until_ms` of the page's clock (performance.now; a negative
// value: until a key), with the show's stack put aside meanwhile. A key press ends the sleep early
// when `wake_on_key` is set; the result is then 1, else 0.
int page_sleep(double until_ms, int wake_on_key);

// The speaker's timeline, as AudioSink::generator_change: from cycle `at` of the time base on, a
// square wave of 1193180 / divisor Hz, or silence for divisor 0, replacing whatever was scheduled
// from `at` on.
void page_tone(double at, int divisor);

// The time base waited for a show held up for longer than the output's delay: from cycle
// `from_cycle` on it starts at `start_ms` of the page's clock. The page shows the frames and
// plays the tones from there on that much later.
void page_time_base(double start_ms, double from_cycle);

// A frame was composed: `serial` is the newest (see PageFrames).
void page_frame(std::int32_t serial);

// Text for the console: the fatal report.
void page_console(const char* text, std::size_t length);

// One trace event as a JSON object, when the page asked for a trace.
void page_trace(const char* json, std::size_t length);

// The local time of day now, in hundredths of a second since midnight.
double page_local_hundredths();
}
