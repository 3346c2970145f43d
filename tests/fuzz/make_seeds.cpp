// Writes the fuzz targets' first inputs from the show's own material: its picture and palette
// files as make_art drew them, its carols' music strings and its built-in data list.
//
// Usage: make_fuzz_seeds DATA_DIR OUT_DIR   (OUT_DIR/<target>/<seed> for each target)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_inputs.h"
#include "host/data_list.h"
#include "show/carols.h"

namespace fs = std::filesystem;
using namespace veldorin;
using Bytes = std::vector<std::uint8_t>;

namespace {

bool failed = false;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot read %s\n", path.c_str());
    failed = true;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_seed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    failed = true;
  }
}

Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The show's calls: each picture loaded at element 0 of its array and placed under the window
// (0, 0)-(319, 199) with y pointing up; the strips from where the scroll reads them; and one frame
// of the scroll, the band captured and placed again two columns further right.
void picture_seeds(const fs::path& data, const fs::path& out) {
  fuzz::PictureCall call;
  call.flags = fuzz::PICTURE_WINDOW_SET;
  const std::int16_t corners[4] = {0, 0, 319, 199};
  std::memcpy(call.window_corners, corners, sizeof corners);
  call.x = 0;
  call.y = 50;
  call.action = 3;  // copy

  const Bytes first = read_file(data / "VELD1.GFX");
  call.array_upper = 16000;
  write_seed(out, "first-picture", fuzz::picture_input(call, first));
  // The same block without a window, its rows going down from the top of the band.
  fuzz::PictureCall plain = call;
  plain.flags = 0;
  write_seed(out, "first-picture-no-window", fuzz::picture_input(plain, first));
  fuzz::PictureCall scroll = call;
  scroll.flags |= fuzz::PICTURE_CAPTURE;
  const std::int16_t band[4] = {0, 50, 317, 149};
  std::memcpy(scroll.capture_corners, band, sizeof band);
  scroll.x = 2;
  write_seed(out, "scroll-frame", fuzz::picture_input(scroll, first));

  const Bytes strips = read_file(data / "VELD2.GFX");
  call.array_upper = 16319;
  for (const int strip : {0, 1, 80, 159}) {
    call.place_element = static_cast<std::int16_t>(102 * strip);
    write_seed(out, "strip-" + std::to_string(strip), fuzz::picture_input(call, strips));
  }
}

void palette_seeds(const fs::path& data, const fs::path& out) {
  for (const char* name : {"VELDV1.PAL", "VELDV2.PAL", "VELDV3.PAL"}) {
    write_seed(out, name, read_file(data / name));
  }
}

// Each phrase alone, and both carols as the feeder queues them.
void music_seeds(const fs::path& out) {
  std::string first(FIRST_CAROL_OPENING), second(SECOND_CAROL_OPENING);
  int n = 0;
  for (const CarolPhrase& phrase : CAROL_PHRASES) {
    if (!phrase.music.empty()) {
      write_seed(out, "phrase-" + std::to_string(n), text_bytes(std::string(phrase.music)));
      (n < 6 ? first : second) += fuzz::MUSIC_STRING_SEPARATOR;
      (n < 6 ? first : second) += phrase.music;
    }
    ++n;
  }
  write_seed(out, "first-opening", text_bytes(std::string(FIRST_CAROL_OPENING)));
  write_seed(out, "second-opening", text_bytes(std::string(SECOND_CAROL_OPENING)));
  write_seed(out, "first-carol", text_bytes(first));
  write_seed(out, "second-carol", text_bytes(second));
}

// The show's list read as the melody builder reads it: the scale as reals, each token as a string
// split into its letter and its digit's value, the lamp flags as integers, and one read too many.
void data_list_seeds(const fs::path& out) {
  const DataList& list = show_data_list();
  std::string orders = "r";
  orders += '\0';
  orders += std::string(8, 'f');
  for (int token = 0; token < 114; ++token) orders += "sl\x01R\x01v";
  orders += std::string(99 * 6 + 1, 'i');
  std::string text = orders;
  for (std::size_t r = 0; r < list.records.size(); ++r) {
    for (const DataLabel& label : list.labels) {
      if (label.record == r) text += "\n" + std::string(1, fuzz::DATA_LABEL_MARK) + label.name;
    }
    text += "\n" + list.records[r];
  }
  write_seed(out, "show-list", text_bytes(text));
  // Every kind of item in a few records.
  write_seed(out, "item-forms",
             text_bytes("sisfiifsisfsfsifu\n@a\n 35, 2.5 ,3.5,\"x,y\",ab  ,&H7F%,&O17,1E3!,4D2#\n"
                        "@b\n- 3 2,+.5e-3,,\"open\n 40000,1.5E+39,12%"));
}

// Commands of the line target: the show's window, then lines, boxes and points on and off the
// screen.
void draw_line_seeds(const fs::path& out) {
  auto command = [](std::uint8_t order, std::uint8_t flags, std::initializer_list<int> args) {
    Bytes c{order, flags};
    for (const int v : args) fuzz::put_int16(c, static_cast<std::int16_t>(v));
    c.resize(18, 0);
    return c;
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Bytes show_window = command(0, 0, {0, 0, 319, 199});
  write_seed(out, "show-window-lines",
             join({show_window, command(2, 0, {0, 50, 319, 50, 7, -1, 0}),
                   command(3, 0, {250, 50, 7}), command(4, 0, {250, 50}), command(1, 0, {}),
                   command(2, 0, {40, 105, 35, 90, 196, 0x4AA5, 0}),
                   command(2, 0, {51, 126, 51, 97, 178, 0x552A, 0}),
                   command(2, 0, {0, 0, 15, 0, 192, 0x0410, 0})}));
  write_seed(out, "clipped-lines",
             join({command(2, 0, {-10, 5, 10, 5, 3, -1, 0}),
                   command(2, 0, {-300, -200, 600, 400, 4, -1, 0}),
                   command(2, 0, {30000, 5, -30000, 190, 5, -1, 0}),
                   command(2, 0, {0, 0, 9, 2, -1, -1, 0})}));
  write_seed(
      out, "boxes",
      join({command(2, 0, {10, 10, 100, 60, 9, 0xF0F0, 1}),
            command(2, 0, {-5, 150, 400, 250, 10, -1, 2}), command(0, 1, {-100, -100, 100, 100}),
            command(2, 0, {-100, -100, 100, 100, 11, -1, 1})}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DATA_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path data = argv[1], out = argv[2];
  picture_seeds(data, out / "picture_file");
  palette_seeds(data, out / "palette_file");
  music_seeds(out / "music_string");
  data_list_seeds(out / "data_list");
  draw_line_seeds(out / "draw_line");
  return failed ? 1 : 0;
}
