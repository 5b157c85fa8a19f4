/*
 * Draws a small set of numbered button pictures in memory and hands them out as BMP file bytes
 * through two C entry points. Picture holds a 16-pixel-high grid of 0xBBGGRR colours, filled with
 * the background colour. The drawing functions paint into it with Set, Line and Box, and Bmp
 * serialises it. PictureOf maps an id to its drawing function, and LoadBmp copies the result to
 * the caller. Each call redraws the picture from scratch, and no state is kept between calls.
 */
#include "suite/pictures/dudove5.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 16;
constexpr uint32_t kBackground = 0xFF00FF;  // 0xBBGGRR: fuchsia, left out by buttons
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000C0;
constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kYellow = 0x00E0FF;

// A picture of `images` images side by side, drawn pixel by pixel.
class Picture {
 public:
  // Each image adds 16 pixels of width. For example, 2 images give 32×16 = 512 pixels, all
  // starting as kBackground.
  explicit Picture(int images) : width_(kSide * images), pixels_(static_cast<size_t>(width_) * kSide, kBackground) {}

  void Set(int x, int y, uint32_t color) {
    // Points outside the picture are dropped, so a drawing may run past the edge.
    if (x >= 0 && y >= 0 && x < width_ && y < kSide) pixels_[static_cast<size_t>(y) * width_ + x] = color;
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t color) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      // Walks the longer axis one pixel per step, placing the other coordinate by integer
      // division. For example, (3,3)–(11,12) has 9 steps and so 10 points, with x advancing by
      // 8*i/9.
      Set(x0 + (steps == 0 ? 0 : (x1 - x0) * i / steps), y0 + (steps == 0 ? 0 : (y1 - y0) * i / steps), color);
    }
  }
  void Box(int left, int top, int right, int bottom, uint32_t color) {
    // Both corners are inclusive, so Box(3, 7, 12, 9) fills a block 10 wide and 3 high.
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) Set(x, y, color);
    }
  }

  // An uncompressed 24-bit BMP file, bottom-up, rows padded to 4 bytes.
  std::string Bmp() const {
    // Rounds each row up to a multiple of 4 bytes. A width of 16 gives 48 bytes, 32 gives 96, and
    // a width of 5 would give 15, rounded up to 16.
    const int rowBytes = (width_ * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * kSide;
    // 54 bytes is the 14-byte file header plus the 40-byte info header. One image gives 54 + 48*16
    // = 822 bytes.
    const uint32_t fileSize = 54 + dataSize;
    std::string file(fileSize, '\0');
    auto put16 = [&file](size_t at, uint16_t v) {
      file[at] = static_cast<char>(v & 0xFF);
      file[at + 1] = static_cast<char>(v >> 8);
    };
    auto put32 = [&file](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, fileSize);
    // The pixel data start at byte 54. The info header is 40 bytes, with a positive height
    // (bottom-up), 1 plane and 24 bits per pixel. Compression is left at zero, which means
    // uncompressed.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width_));
    put32(22, kSide);
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    for (int y = 0; y < kSide; ++y) {
      // BMP rows run bottom-up, so picture row y is stored at file row 15 - y.
      const size_t row = 54 + static_cast<size_t>(kSide - 1 - y) * rowBytes;
      for (int x = 0; x < width_; ++x) {
        const uint32_t c = pixels_[static_cast<size_t>(y) * width_ + x];
        file[row + x * 3] = static_cast<char>((c >> 16) & 0xFF);     // blue
        file[row + x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);  // green
        file[row + x * 3 + 2] = static_cast<char>(c & 0xFF);         // red
      }
    }
    return file;
  }

 private:
  int width_;
  std::vector<uint32_t> pixels_;
};

// 4: clear the list — a cross, enabled (red) and disabled (grey).
std::string Clear() {
  Picture picture(2);
  for (int image = 0; image < 2; ++image) {
    const int x = image * kSide;
    // Image 0 is the enabled look and image 1 the disabled look.
    const uint32_t color = image == 0 ? kRed : kGray;
    for (int w = 0; w < 2; ++w) {
      // Each diagonal is drawn twice, one pixel apart, to give a stroke 2 pixels wide.
      picture.Line(x + 3 + w, 3, x + 11 + w, 12, color);
      picture.Line(x + 11 + w, 3, x + 3 + w, 12, color);
    }
  }
  return picture.Bmp();
}

// 8: the look-up window — a magnifying glass.
std::string LookUp() {
  Picture picture(1);
  const int ring[][2] = {{5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 4}, {9, 5}, {9, 6}, {8, 7}, {7, 8}, {6, 8},
                         {5, 8}, {4, 7}, {3, 6}, {3, 5}, {3, 4}, {4, 3}};
  for (const auto& p : ring) picture.Set(p[0], p[1], kNavy);
  // The lens interior is filled white inside the navy ring. The two parallel black lines make the
  // handle.
  picture.Box(4, 4, 8, 7, kWhite);
  picture.Line(9, 8, 13, 12, kBlack);
  picture.Line(10, 8, 14, 12, kBlack);
  return picture.Bmp();
}

// 11: common phrases — a page of lines.
std::string Phrases() {
  Picture picture(1);
  picture.Box(3, 1, 12, 14, kWhite);
  picture.Line(3, 1, 12, 1, kBlack);
  picture.Line(3, 14, 12, 14, kBlack);
  picture.Line(3, 1, 3, 14, kBlack);
  picture.Line(12, 1, 12, 14, kBlack);
  // Draws text lines at y = 4, 6, 8 and 10.
  for (int y = 4; y <= 11; y += 2) picture.Line(5, y, 10, y, kNavy);
  picture.Set(10, 11, kYellow);
  return picture.Bmp();
}

// 47: delete one entry — a bar.
std::string Delete() {
  Picture picture(1);
  picture.Box(3, 7, 12, 9, kRed);
  return picture.Bmp();
}

// This is the highest id reported to callers. Ids up to it that have no case below answer no
// picture.
constexpr int kMaxId = 47;

std::string PictureOf(int id) {
  switch (id) {
    case 4: return Clear();
    case 8: return LookUp();
    case 11: return Phrases();
    case 47: return Delete();
    // An empty string makes LoadBmp answer 0 and copy nothing.
    default: return {};
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetMaxBmpID(void) { return kMaxId; }

__attribute__((visibility("default"))) size_t LoadBmp(int id, unsigned char* out, size_t capacity) {
  const std::string file = PictureOf(id);
  // Copies at most capacity bytes and answers the full size, so a caller can detect a short buffer
  // and retry. For example, a capacity of 100 for the 822-byte picture copies 100 bytes and
  // answers 822. No terminator is written.
  if (out != nullptr && capacity > 0) std::memcpy(out, file.data(), std::min(capacity, file.size()));
  return file.size();
}

}  // extern "C"
