// The palette-file reader on files of any content and length: every entry must come out as the
// file's bytes say, with zero for whatever the file does not reach, the file must stay as it was
// (it is opened for reading and writing) and nothing may stay open.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/file_access.h"
#include "show/palette_set.h"
#include "show/palettes.h"

using namespace veldorin;

namespace {

constexpr char FILE_NAME[] = "VELDV1.PAL";
constexpr std::size_t SKIPPED_BYTES = 6;

// Component k (0..767, r g b of each entry in turn) as the file gives it.
std::int16_t component_in_file(const std::uint8_t* data, std::size_t size, std::size_t k) {
  const std::size_t at = SKIPPED_BYTES + 2 * k;
  const unsigned low = at < size ? data[at] : 0;
  const unsigned high = at + 1 < size ? data[at + 1] : 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_program_state(false);
  fuzz::write_file(FILE_NAME, data, size);
  // Whatever the set held before must not show through.
  PaletteSet set;
  set.fill(RgbEntry{0x5A5A, -1, 0x7FFF});
  load_palette_file(FILE_NAME, set);

  for (std::size_t i = 0; i < set.size(); ++i) {
    const RgbEntry expected{component_in_file(data, size, 3 * i),
                            component_in_file(data, size, 3 * i + 1),
                            component_in_file(data, size, 3 * i + 2)};
    if (!(set[i] == expected)) fuzz::finding("entry " + std::to_string(i) + " is wrong");
  }
  if (open_file_count() != 0) fuzz::finding("the reader left a file open");
  std::ifstream in(FILE_NAME, std::ios::binary);
  const std::vector<std::uint8_t> after{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  if (after != std::vector<std::uint8_t>(data, data + size)) {
    fuzz::finding("reading the file changed it");
  }
  return 0;
}
