// The whole show against a golden baseline: the digest of its trace, of its sound and of the
// screen (indexes and colour registers) at chosen moments, from one render of the show on the
// data files the build drew. Any change to what a viewer sees or hears at those moments, or to
// any traced event, fails here; a change made on purpose is taken in with scripts/renew-golden,
// which runs this test with VELDORIN_RENEW_GOLDEN=1 and rewrites the baseline's digests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// 64-bit FNV-1a: one changed byte anywhere changes the digest, and it needs no library. The
// baseline guards against accidents, not against someone forging a file to match it.
std::string digest_of(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// One line of the baseline: what was digested (the trace, the WAV, or the screen at a moment
// in seconds, written as the render tool takes it) and its digest.
struct Entry {
  std::string what;  // "trace", "wav" or "frame"
  std::string at;    // frames only: the moment as given to --dump
  std::string digest;
};

struct Baseline {
  std::vector<std::string> comments;  // the file's opening lines, kept as they are
  std::vector<Entry> entries;
};

Baseline read_baseline(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the golden baseline " + path.string());
  Baseline baseline;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') {
      if (baseline.entries.empty()) baseline.comments.push_back(line);
      continue;
    }
    std::istringstream fields(line);
    Entry e;
    fields >> e.what;
    if (e.what == "frame") fields >> e.at;
    fields >> e.digest;
    if ((e.what != "trace" && e.what != "wav" && e.what != "frame") || e.digest.empty() ||
        (e.what == "frame" && e.at.empty())) {
      throw std::runtime_error("bad line in the golden baseline: " + line);
    }
    baseline.entries.push_back(e);
  }
  return baseline;
}

void write_baseline(const fs::path& path, const Baseline& baseline) {
  std::ofstream out(path, std::ios::trunc);
  for (const auto& line : baseline.comments) out << line << '\n';
  for (const auto& e : baseline.entries) {
    out << e.what;
    if (e.what == "frame") out << ' ' << e.at;
    out << ' ' << e.digest << '\n';
  }
  if (!out) throw std::runtime_error("cannot write the golden baseline " + path.string());
}

// Renders the whole show once with every output the baseline names and returns the baseline's
// entries with the digests of this run.
std::vector<Entry> render_digests(const std::vector<Entry>& wanted, const fs::path& dir) {
  std::vector<std::string> args = {"--dir",   VELDORIN_DATA_DIR,
                                   "--trace", (dir / "t.jsonl").string(),
                                   "--wav",   (dir / "s.wav").string()};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i].what != "frame") continue;
    args.push_back("--dump");
    args.push_back(wanted[i].at + "=" + (dir / ("frame-" + std::to_string(i))).string());
  }
  const RenderRun run = run_render(args);
  if (run.status != 0) throw std::runtime_error("the render tool failed: " + run.err);
  std::vector<Entry> found = wanted;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const fs::path file = found[i].what == "trace" ? dir / "t.jsonl"
                          : found[i].what == "wav" ? dir / "s.wav"
                                                   : dir / ("frame-" + std::to_string(i));
    if (!fs::exists(file)) throw std::runtime_error("the render tool wrote no " + file.string());
    found[i].digest = digest_of(read_file(file));
  }
  return found;
}

TEST(GoldenShow, TheWholeShowMatchesItsBaseline) {
  const fs::path golden = VELDORIN_GOLDEN_FILE;
  Baseline baseline = read_baseline(golden);
  ASSERT_FALSE(baseline.entries.empty()) << golden;
  const std::vector<Entry> found = render_digests(baseline.entries, fresh_dir("golden-show"));
  const char* renew = std::getenv("VELDORIN_RENEW_GOLDEN");
  if (renew != nullptr && std::string(renew) == "1") {
    baseline.entries = found;
    write_baseline(golden, baseline);
    std::printf("renewed %s\n", golden.c_str());
    return;
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Entry& want = baseline.entries[i];
    EXPECT_EQ(found[i].digest, want.digest)
        << "the " << want.what << (want.what == "frame" ? " at " + want.at + " s" : std::string())
        << " differs from the golden baseline; if the change is meant, renew it with "
           "scripts/renew-golden";
  }
}

// The digest notices what the baseline is there to notice: one byte changed, one byte more, or
// two bytes swapped.
TEST(GoldenShow, TheDigestTellsOneByteApart) {
  const std::string screen(64768, '\x07');
  std::string one_pixel = screen;
  one_pixel[12345] = '\x08';
  std::string swapped = screen;
  swapped[0] = '\x01';
  std::string swapped_back = screen;
  swapped_back[1] = '\x01';
  EXPECT_NE(digest_of(screen), digest_of(one_pixel));
  EXPECT_NE(digest_of(screen), digest_of(screen + '\0'));
  EXPECT_NE(digest_of(swapped), digest_of(swapped_back));
  EXPECT_EQ(digest_of(""), "cbf29ce484222325");  // FNV-1a's offset basis: nothing hashed
}

}  // namespace
}  // namespace veldorin::testing
