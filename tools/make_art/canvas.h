// An indexed picture addressed in screen coordinates: the scene band covers screen rows 50..149,
// so a canvas remembers where its first row and column sit on the screen.
#pragma once

#include <cstdint>
#include <vector>

namespace veldorin::art {

class Canvas {
 public:
  Canvas(int left, int top, int width, int height, std::uint8_t fill);

  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int right() const { return left_ + width_ - 1; }
  int bottom() const { return top_ + height_ - 1; }

  bool contains(int x, int y) const {
    return x >= left_ && x <= right() && y >= top_ && y <= bottom();
  }
  // Reading outside gives 0; writing outside is ignored, so shapes may reach past the edges.
  std::uint8_t at(int x, int y) const;
  void set(int x, int y, std::uint8_t colour);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  int left_, top_, width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace veldorin::art
