// What the web host asks of the page it runs in. The page's script implements these (see
// page_bridge.js); the host is the only code that calls them.
#pragma once

#include <cstddef>

extern "C" {

// Gives the browser its turn for `ms` milliseconds (at least one turn when 0 or less), with the
// show's stack put aside meanwhile. A key press ends the sleep early when `wake_on_key` is set.
void page_sleep(double ms, int wake_on_key);

// The speaker's timeline, as AudioSink::generator_change: from cycle `at` of the time base on, a
// square wave of 1193180 / divisor Hz, or silence for divisor 0, replacing whatever was scheduled
// from `at` on.
void page_tone(double at, int divisor);

// Text for the console: the fatal report.
void page_console(const char* text, std::size_t length);

// One trace event as a JSON object, when the page asked for a trace.
void page_trace(const char* json, std::size_t length);

// The local time of day now, in hundredths of a second since midnight.
double page_local_hundredths();
}
