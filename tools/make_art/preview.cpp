/*
 * Renders the stages of the show as PNG stills, from the opening fade to the finished caption. A
 * Screen holds one colour index per pixel, row after row, and a Palette gives those indices their
 * colours, so fades and lamp changes touch the palette while scrolling, light strings and
 * lettering touch the pixels. write_previews draws both pictures once, builds screens from them,
 * pairs each with a palette and passes the pairs to write_screen_png, where index and colour are
 * joined.
 */
#include "preview.h"

#include "png_writer.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "display/font_8x8.h"
#include "landscape_picture.h"
#include "light_string_table.h"
#include "scene_layout.h"
#include "shapes.h"
#include "village_picture.h"

namespace veldorin::art {

namespace {

// Copies whole picture rows to the same screen rows, moved sideways by shift. Columns that land
// off the screen are dropped, but y is not clipped, so the picture's rows must lie within the
// screen.
void paste(Screen& screen, const Canvas& picture, int from_column, int to_column, int shift) {
  for (int y = picture.top(); y <= picture.bottom(); ++y) {
    for (int x = from_column; x <= to_column; ++x) {
      const int sx = x + shift;
      if (sx < 0 || sx >= kScreenWidth) continue;
      screen[static_cast<std::size_t>(y) * kScreenWidth + sx] = picture.at(x, y);
    }
  }
}

// The pattern's 16 bits are read from the highest down and repeat every 16 pixels; a clear bit
// leaves the screen as it was. With 0x0410, pixels 5 and 11 of each run are drawn. Nothing is
// clipped here, so every drawn pixel must lie on the screen.
void draw_line(Screen& screen, Point a, Point b, int colour, int pattern) {
  int k = 0;
  for (const Point& p : line_pixels(a, b)) {
    if ((pattern >> (15 - k % 16)) & 1) {
      screen[static_cast<std::size_t>(p.y) * kScreenWidth + p.x] =
          static_cast<std::uint8_t>(colour);
    }
    // Counts skipped pixels too, otherwise the gaps would close up.
    ++k;
  }
}

// No pattern has two neighbouring bits set, even across the wrap from the last bit to the first,
// so lamps on a string stay apart and leave room for their halos. An unknown kind gives 0, which
// draws nothing.
int kind_pattern(int kind) {
  switch (kind) {
    case 1:
      return 0x4AA5;
    case 2:
      return 0x552A;
    case 3:
      return 0x0410;
    default:
      return 0;
  }
}

// Scales a 6-bit colour value to 8 bits, rounding to nearest: 32 becomes 8191 / 63 = 130 and 63
// becomes 255. The mask makes values wrap, so 64 would come out black.
std::uint8_t expand(int v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}

}  // namespace

Screen caption_screen() {
  Screen screen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  const std::string caption = "Christ, the Lord!  ";
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const std::uint8_t* rows = veldorin::glyph_rows(static_cast<unsigned char>(caption[i]));
    // Caption column and row count character cells from 1, hence the - 1 before scaling to pixels.
    const int cell_x = 8 * (kCaptionColumn - 1 + static_cast<int>(i)),
              cell_y = 8 * (kCaptionRow - 1);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit of a glyph row is its leftmost pixel.
        if (rows[y] & (0x80 >> x))
          screen[static_cast<std::size_t>(cell_y + y) * kScreenWidth + cell_x + x] = 255;
      }
    }
  }
  return screen;
}

Screen screen_with(const Canvas& picture) {
  Screen screen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  paste(screen, picture, picture.left(), picture.right(), 0);
  return screen;
}

// Each frame moves the view two columns. At frame 49 the first picture starts at screen column
// 100, and village columns 220..319 fill 0..99. At frame 159 the village stands at shift 0 and the
// first picture has left the screen; a later frame would ask for negative village columns.
Screen scroll_frame(const Canvas& first, const Canvas& village, int frame) {
  Screen screen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  paste(screen, first, 0, kScreenWidth - 1, 2 * frame + 2);
  // Strip k holds village columns 318 - 2k and 319 - 2k and stands at 2(f - k).
  paste(screen, village, kScreenWidth - 2 * (frame + 1), kScreenWidth - 1,
        2 * frame - (kScreenWidth - 2));
  return screen;
}

void touch_up(Screen& screen) {
  for (int y = kBandTop; y <= kBandBottom; ++y) {
    for (int x = kTouchUpFirstColumn; x < kScreenWidth; ++x) {
      auto& px = screen[static_cast<std::size_t>(y) * kScreenWidth + x];
      if (px == 0) px = 7;
    }
  }
}

void draw_light_strings(Screen& screen) {
  for (const LightString& s : kLightStrings) {
    // A plain string carries its own 16-bit pattern in kind_or_pattern; a beam carries a kind
    // number that is looked up instead.
    if (!s.beam) {
      draw_line(screen, {s.x1, s.y1}, {s.x2, s.y2}, s.colour, s.kind_or_pattern);
      continue;
    }
    const int p = kind_pattern(s.kind_or_pattern);
    draw_line(screen, {s.x1, s.y1}, {s.x2, s.y2}, s.colour, p);
    // The halo is the same line drawn four more times, one pixel to each side, in the colour after
    // the core's. set_lamps fills palette entries in that same core and halo order.
    draw_line(screen, {s.x1 - 1, s.y1}, {s.x2 - 1, s.y2}, s.colour + 1, p);
    draw_line(screen, {s.x1 + 1, s.y1}, {s.x2 + 1, s.y2}, s.colour + 1, p);
    draw_line(screen, {s.x1, s.y1 - 1}, {s.x2, s.y2 - 1}, s.colour + 1, p);
    draw_line(screen, {s.x1, s.y1 + 1}, {s.x2, s.y2 + 1}, s.colour + 1, p);
  }
}

// Switches the lamps by recolouring entries 176..192 and 194..211; the pixels stay untouched.
// Entry 193 keeps the colour it had.
void set_lamps(Palette& p, Lamps lamps) {
  auto pair = [&](int i, Rgb core, Rgb halo) {
    p[i] = core;
    p[i + 1] = halo;
  };
  const Rgb yellow{63, 63, 32}, yellow_halo{15, 15, 11};
  for (int i = 196; i <= 210; i += 2) {
    if (lamps == Lamps::dark)
      pair(i, {2, 3, 5}, {3, 3, 4});
    else
      pair(i, yellow, yellow_halo);
  }
  // Each group of four entries holds two core and halo pairs, red then green when lit; the light
  // show turns both yellow.
  for (int i = 176; i <= 188; i += 4) {
    if (lamps == Lamps::dark) {
      pair(i, {2, 3, 4}, {2, 2, 3});
      pair(i + 2, {2, 3, 5}, {3, 3, 4});
    } else if (lamps == Lamps::lit) {
      pair(i, {63, 32, 32}, {15, 11, 11});
      pair(i + 2, {32, 63, 32}, {11, 15, 11});
    } else {
      pair(i, yellow, yellow_halo);
      pair(i + 2, yellow, yellow_halo);
    }
  }
  if (lamps == Lamps::dark) {
    p[192] = {44, 38, 32};
    p[194] = {32, 22, 14};
    p[195] = {28, 24, 22};
  } else {
    const Rgb accent = lamps == Lamps::lit ? Rgb{63, 32, 32} : yellow;
    p[192] = accent;
    p[194] = accent;
    p[195] = lamps == Lamps::lit ? Rgb{15, 11, 11} : yellow_halo;
  }
}

// Step 0 gives a and step == steps gives b; steps must not be 0. Division truncates, so halfway
// from 0 to 63 is 31.
Palette blend(const Palette& a, const Palette& b, int step, int steps) {
  Palette out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {(a[i].r * (steps - step) + b[i].r * step) / steps,
              (a[i].g * (steps - step) + b[i].g * step) / steps,
              (a[i].b * (steps - step) + b[i].b * step) / steps};
  }
  return out;
}

bool write_screen_png(const std::string& path, const Screen& screen, const Palette& palette,
                      int zoom) {
  const int width = kScreenWidth * zoom, height = kScreenHeight * zoom;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by zoom repeats each screen pixel as a zoom by zoom block, keeping hard edges.
      const Rgb& c = palette[screen[static_cast<std::size_t>(y / zoom) * kScreenWidth + x / zoom]];
      rgb[at++] = expand(c.r);
      rgb[at++] = expand(c.g);
      rgb[at++] = expand(c.b);
    }
  }
  return png::write_png(path, width, height, rgb);
}

bool write_previews(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const Canvas first = draw_landscape();
  const Canvas village = draw_village();
  const Palette dusk = evening_palette(Hour::dusk);
  const Palette night = evening_palette(Hour::night);
  const Palette late = evening_palette(Hour::late);
  const Palette black{};
  const int zoom = 4;
  auto out = [&](const char* name) { return (std::filesystem::path(dir) / name).string(); };

  Screen scene = screen_with(village);
  touch_up(scene);
  // Strings go onto a copy, so the dusk, night and late stills show the scene without them.
  Screen strung = scene;
  draw_light_strings(strung);
  Palette dark_lamps = late, lit_lamps = late, show_lamps = late;
  set_lamps(dark_lamps, Lamps::dark);
  set_lamps(lit_lamps, Lamps::lit);
  set_lamps(show_lamps, Lamps::light_show);
  Palette white{};
  // Starts at 1 so that colour 0 stays black.
  for (std::size_t i = 1; i < white.size(); ++i) white[i] = {63, 63, 63};
  // After the white-out the screen is cleared to colour 0 and the caption's colour 255 rises
  // from black in 63 steps to (63, 50, 50).
  auto caption_at = [&](int step) {
    Palette p = white;
    // Step 32 gives (32, 26, 26). The other entries do not matter except 0, since the caption
    // screen holds just 0 and 255.
    p[255] = {step, (step * 4 + 2) / 5, (step * 4 + 2) / 5};
    return p;
  };

  const Screen opening = screen_with(first);
  struct Shot {
    const char* name;
    Screen screen;
    Palette palette;
  };
  const Shot shots[] = {
      {"1-fade-in", opening, blend(black, dusk, 150, 300)},
      {"2-first-picture", opening, dusk},
      // Frame 49, about 12 s into the show: the village's right edge meets the valley's left.
      {"3-scroll-join", scroll_frame(first, village, 49), dusk},
      {"3-mid-scroll", scroll_frame(first, village, 79), dusk},
      {"4-late-scroll", scroll_frame(first, village, 139), dusk},
      {"5-dusk", scene, dusk},
      {"6-night", scene, night},
      {"7-late", scene, late},
      {"8-strings-dark", strung, dark_lamps},
      {"9-light-show", strung, show_lamps},
      {"10-finale", strung, lit_lamps},
      {"11-white-out", strung, blend(lit_lamps, white, 50, 100)},
      {"12-caption-fading-in", caption_screen(), caption_at(32)},
      {"13-caption", caption_screen(), caption_at(63)},
  };
  // Every phase at 4x for the detail and at 1x as it first meets the eye.
  std::filesystem::create_directories(std::filesystem::path(dir) / "1x", error);
  // The first failed write ends the run with false; stills already written stay in place.
  for (const Shot& shot : shots) {
    const std::string name = std::string(shot.name) + ".png";
    if (!write_screen_png(out(name.c_str()), shot.screen, shot.palette, zoom) ||
        !write_screen_png((std::filesystem::path(dir) / "1x" / name).string(), shot.screen,
                          shot.palette, 1))
      return false;
  }
  return write_screen_png(out("scene-2x.png"), strung, lit_lamps, 2);
}

}  // namespace veldorin::art
