// An output of the render tool may never take the place of what the show reads: a data file of
// its folder (under its own name or through a link, there or about to be made), the folder
// itself, or the file --stdin reads. Each is a usage error before anything is written, and the
// input stays as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/media_tools.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

struct InputCase {
  const char* name;
  // The run's options after --dir; "D" stands for the data folder, "K" for the keys file.
  std::vector<std::string> args;
  const char* line;   // after "veldorin-render: ", with D and K as above
  const char* input;  // the file that must stay as it was, under D (or "K")
  friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

const InputCase INPUT_CASES[] = {
    {"trace",
     {"--trace", "D/VELD2.GFX"},
     "--trace names the data file VELD2.GFX in D (an output may not replace the show's input)",
     "VELD2.GFX"},
    {"sound",
     {"--wav", "D/VELDV1.PAL"},
     "--wav names the data file VELDV1.PAL in D (an output may not replace the show's input)",
     "VELDV1.PAL"},
    {"snapshot",
     {"--snapshot", "1=D/VELD1.GFX"},
     "--snapshot names the data file VELD1.GFX in D (an output may not replace the show's input)",
     "VELD1.GFX"},
    {"dump",
     {"--trace", "D/t.jsonl", "--dump", "1=D/sub/../VELDV2.PAL"},
     "--dump names the data file VELDV2.PAL in D (an output may not replace the show's input)",
     "VELDV2.PAL"},
    {"link",
     {"--trace", "D/link"},
     "--trace names the data file VELD2.GFX in D (an output may not replace the show's input)",
     "VELD2.GFX"},
    // The show makes a missing palette: the output would be replaced under the show.
    {"missing",
     {"--trace", "D/VELDV3.PAL"},
     "--trace names the data file VELDV3.PAL in D (an output may not replace the show's input)",
     nullptr},
    {"folder",
     {"--frames", "D"},
     "--frames names the data folder D (an output may not replace the show's input)",
     "VELD1.GFX"},
    {"stdin",
     {"--stdin", "K", "--trace", "K"},
     "--trace names the file --stdin reads, K (an output may not replace the show's input)",
     "K"},
};

std::string with_places(std::string text, const fs::path& dir, const fs::path& keys) {
  for (const auto& [mark, place] : {std::pair{'D', dir.string()}, std::pair{'K', keys.string()}}) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos;) {
      // Only the marks standing alone or before a slash: option names hold capitals too.
      const bool alone = (at == 0 || text[at - 1] == ' ' || text[at - 1] == '=') &&
                         (at + 1 == text.size() || text[at + 1] == '/' || text[at + 1] == ' ');
      if (!alone) {
        ++at;
        continue;
      }
      text.replace(at, 1, place);
      at += place.size();
    }
  }
  return text;
}

class OutputNamesInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(OutputNamesInput, IsAUsageErrorAndTheInputStays) {
  const InputCase& c = GetParam();
  const auto dir = fresh_dir(std::string("output-input-") + c.name);
  write_minimal_data(dir);
  fs::create_directory(dir / "sub");
  fs::create_symlink("VELD2.GFX", dir / "link");
  if (c.input == nullptr) fs::remove(dir / "VELDV3.PAL");
  const fs::path keys = dir / "keys.txt";
  std::ofstream(keys) << "x\n";
  std::string kept;
  if (c.input != nullptr) {
    kept = read_file(std::string(c.input) == "K" ? keys : dir / c.input);
  }
  const auto before = names_in(dir);

  std::vector<std::string> args = {"--dir", dir.string()};
  for (const auto& a : c.args) args.push_back(with_places(a, dir, keys));
  const RenderRun run = run_render(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "veldorin-render: " + with_places(c.line, dir, keys) + "\n");
  EXPECT_EQ(names_in(dir), before);
  if (c.input != nullptr) {
    EXPECT_EQ(read_file(std::string(c.input) == "K" ? keys : dir / c.input), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputNamesInput, ::testing::ValuesIn(INPUT_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// A file beside the data files is no input: it is written as any output is.
TEST(OutputBesideInputs, IsWritten) {
  const auto dir = fresh_dir("output-beside-inputs");
  write_minimal_data(dir);
  const RenderRun run = run_render(
      {"--dir", dir.string(), "--until", "1", "--trace", (dir / "veld2.gfx.jsonl").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(read_trace(dir / "veld2.gfx.jsonl").empty());
}

}  // namespace
}  // namespace veldorin::testing
