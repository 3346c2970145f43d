#include "host/errors.h"

#include <gtest/gtest.h>

#include "display/screen.h"
#include "host/file_access.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

TEST(ErrorReport, NamesMessageModuleAndPlaceInUpperCaseHex) {
  // Both halves of the address are padded to four hex digits, so 0x0009 prints as 0009.
  EXPECT_EQ(report_line(ERR_FILE_NOT_FOUND, {0x0009, 0x00AB}),
            "\r\nFile not found in module VELDORIN at address 0009:00AB\r\n");
  // A number without a message of its own still gives a full report, with the fallback text.
  EXPECT_EQ(report_line(250, {0xFFFF, 0}),
            "\r\nUnprintable error in module VELDORIN at address FFFF:0000\r\n");
}

TEST(ErrorReport, EveryNumberHasItsMessage) {
  const std::pair<int, const char*> table[] = {
      {2, "Syntax error"},          {4, "Out of DATA"},
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {9, "Subscript out of range"},
      {10, "Duplicate definition"}, {13, "Type mismatch"},
      {53, "File not found"},       {54, "Bad file mode"},
      {70, "Permission denied"},    {75, "Path/File access error"},
      {76, "Path not found"},       {1, "Unprintable error"},
      {0, "Unprintable error"},     {77, "Unprintable error"},
  };
  for (const auto& [number, message] : table) {
    EXPECT_EQ(error_message(static_cast<std::uint8_t>(number)), message) << number;
  }
}

// A failing operation in the middle of the show: the screen is open and sound could be playing.
void fail_with_screen_open() {
  // The place must be set before the error is raised, because the report takes its address from
  // it: 7 and 3 appear as 0007:0003.
  open_screen(GRAPHICS_MODE);
  set_error_place(7, 3);
  raise_error(ERR_BAD_FILE_MODE);
}

TEST(FatalError, ReportsThenEndsInOrderWithStatusZero) {
  platform::VirtualHost host;
  EXPECT_EQ(run_guarded(host, fail_with_screen_open), 0);
  EXPECT_EQ(host.console_output(), "\r\nBad file mode in module VELDORIN at address 0007:0003\r\n");
  EXPECT_FALSE(host.display_open());  // the text screen is back
  // Shows that the screen really was opened, so the closed display above results from the cleanup.
  EXPECT_EQ(host.display_opens(), 1);
  EXPECT_EQ(open_file_count(), 0);
  EXPECT_EQ(host.now(), 0);  // not interactive: no pause, no key wait
}

TEST(FatalError, AtAConsoleWaitsForAKeyPressedAfterThePrompt) {
  platform::VirtualHost host;
  host.set_console_interactive(true);
  host.add_key(0, 'x');  // typed before the prompt: discarded, does not end the wait
  const platform::Cycles key_at = platform::seconds_to_cycles(3.0);
  host.add_key(key_at, 'y');
  EXPECT_EQ(run_guarded(host, fail_with_screen_open), 0);
  EXPECT_EQ(host.console_output(),
            "\r\nBad file mode in module VELDORIN at address 0007:0003\r\n"
            "\r\nHit any key to return to system\r\n");
  // The virtual time tells which key ended the wait: had 'x' been accepted, it would still be 0.
  EXPECT_EQ(host.now(), key_at);
  EXPECT_FALSE(host.display_open());
}

// The sound goes off as the report is written, before the key prompt waits: the fatal path
// reaches the tone queue through the turn the sound registered when it started.
TEST(FatalError, TheSoundStopsBeforeTheKeyPromptWaits) {
  platform::VirtualHost host;
  host.set_console_interactive(true);
  const platform::Cycles key_at = platform::seconds_to_cycles(3.0);
  host.add_key(key_at, 'y');
  EXPECT_EQ(run_guarded(host,
                        [] {
                          open_screen(GRAPHICS_MODE);
                          sound_tone(440, 182.0f);  // ten seconds of one note
                          raise_error(ERR_BAD_FILE_MODE);
                        }),
            0);
  EXPECT_EQ(host.now(), key_at);
  const auto& timeline = host.recording().timeline();
  ASSERT_FALSE(timeline.empty());
  EXPECT_EQ(timeline.back().divisor, 0);  // silent at the end
  EXPECT_LT(timeline.back().at, key_at);  // and already while the prompt waited
}

TEST(FatalError, NormalEndWritesNothing) {
  platform::VirtualHost host;
  EXPECT_EQ(run_guarded(host,
                        [] {
                          open_screen(GRAPHICS_MODE);
                          // A normal end also passes through run_guarded, which closes the screen
                          // left open here and returns 0.
                          end_show();
                        }),
            0);
  EXPECT_EQ(host.console_output(), "");
  EXPECT_FALSE(host.display_open());
}

}  // namespace
}  // namespace veldorin
