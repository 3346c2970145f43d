// The keyboard buffer the show reads, end to end on the render tool: it holds 15 keys, as the
// window's does, so keys pressed while it is full are lost, an Escape among them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

struct KeysBeforeEscape {
  const char* name;
  int other_keys;    // pressed at the same moment, before the Escape
  bool escape_kept;  // the Escape found room in the buffer
};

class KeyBufferOfTheShow : public ::testing::TestWithParam<KeysBeforeEscape> {};

TEST_P(KeyBufferOfTheShow, KeepsFifteenKeysAndLosesTheRest) {
  const KeysBeforeEscape& c = GetParam();
  const auto dir = fresh_dir(std::string("key-buffer-") + c.name);
  write_minimal_data(dir);
  std::vector<std::string> args = {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string()};
  for (int k = 0; k < c.other_keys; ++k) {
    args.push_back("--key");
    args.push_back("0.5=a");
  }
  args.push_back("--key");
  args.push_back("0.5=esc");
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = read_trace(dir / "t.jsonl");
  std::vector<std::string> keys;
  for (const auto& e : events) {
    if (e.ev == "key") keys.push_back(e.raw("codes"));
  }
  // The show reads a key at each step of a fade, at every Escape check and at every tick of the
  // light show, so it reads all that the buffer kept; Escape, if kept, is the last of them and
  // ends the show there.
  const int kept = c.escape_kept ? c.other_keys + 1 : 15;
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kept));
  for (int k = 0; k < kept; ++k) {
    EXPECT_EQ(keys[static_cast<std::size_t>(k)], c.escape_kept && k == kept - 1 ? "[27]" : "[97]")
        << "key " << k;
  }
  const auto scenes = scene_names(events);
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes.back(), "end_show");
  const bool finale = std::find(scenes.begin(), scenes.end(), "run_finale") != scenes.end();
  EXPECT_EQ(finale, !c.escape_kept) << "an Escape read ends the show before its finale";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyBufferOfTheShow,
                         ::testing::Values(KeysBeforeEscape{"fourteen", 14, true},
                                           KeysBeforeEscape{"fifteen", 15, false},
                                           KeysBeforeEscape{"twenty", 20, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace veldorin::testing
