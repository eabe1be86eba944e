/*
 * Draws into an in-memory pixel grid and encodes it as a 24-bit bottom-up .BMP file. Canvas keeps
 * its pixels row-major in px_, and pixel() is the only writer, clipping to the bounds, so fill,
 * frame, line and text may all draw partly off the canvas. text() looks up each character through
 * glyph() and fills a scale x scale square for every set bit of its rows. bmp() builds the headers
 * and the padded rows, and save() hands those bytes to the platform's atomic file writer.
 */
#include "picgen.h"

#include "platform/paths.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace picgen {

namespace {
// 5 x 7 glyphs: seven rows, the five low bits of each row, bit 4 the left column.
struct Glyph {
  char c;
  std::uint8_t rows[7];
};
const Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {'-', {0, 0, 0, 31, 0, 0, 0}},       {'+', {0, 4, 4, 31, 4, 4, 0}},
    {'/', {1, 1, 2, 4, 8, 16, 16}},      {'=', {0, 0, 31, 0, 31, 0, 0}},      {'<', {2, 4, 8, 16, 8, 4, 2}},
    {'>', {8, 4, 2, 1, 2, 4, 8}},        {'?', {14, 17, 1, 2, 4, 0, 4}},      {'!', {4, 4, 4, 4, 4, 0, 4}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'(', {2, 4, 8, 8, 8, 4, 2}},        {')', {8, 4, 2, 2, 2, 4, 8}},
    {'*', {0, 4, 21, 14, 21, 4, 0}},     {'&', {12, 18, 20, 8, 21, 18, 13}},  {'#', {10, 10, 31, 10, 31, 10, 10}},
};
// Upper-cases first, so lookup ignores case; the cast to unsigned char keeps toupper defined for
// negative chars. A character missing from kFont gives null.
const Glyph* glyph(char c) {
  c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}
// Little-endian, low byte first, as the .BMP fields need.
void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
} // namespace

Canvas::Canvas(int w, int h, Rgb fill) : w_(w), h_(h), px_(std::size_t(w) * std::size_t(h), fill) {}

void Canvas::pixel(int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = c;
}
// Unlike pixel(), at() does no bounds check: callers pass coordinates inside the canvas.
Rgb Canvas::at(int x, int y) const { return px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; }

void Canvas::fill(int x, int y, int w, int h, Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) pixel(i, j, c);
}

// Four bands t thick along the edges; the corners are filled twice, which changes nothing.
void Canvas::frame(int x, int y, int w, int h, Rgb c, int t) {
  fill(x, y, w, t, c);
  fill(x, y + h - t, w, t, c);
  fill(x, y, t, h, c);
  fill(x + w - t, y, t, h, c);
}

// Integer line stepping for any direction, with both ends drawn. E.g. (0,0) to (3,1): dx=3, dy=-1,
// err=2 gives the points (0,0), (1,0), (2,1), (3,1).
void Canvas::line(int x0, int y0, int x1, int y1, Rgb c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    pixel(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Each character takes 6*scale (five columns and a gap), and the last gap is dropped: "AB" at
// scale 2 is 2*12-2 = 22.
int Canvas::textWidth(const std::string& s, int scale) { return s.empty() ? 0 : int(s.size()) * 6 * scale - scale; }

void Canvas::text(int x, int y, const std::string& s, Rgb c, int scale) {
  for (char ch : s) {
    if (const Glyph* g = glyph(ch))
      for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
          if (g->rows[r] & (16 >> col)) fill(x + col * scale, y + r * scale, scale, scale, c);
    // Advances even when there is no glyph, so an unknown character leaves a blank cell.
    x += 6 * scale;
  }
}

void Canvas::textCentred(int x, int w, int y, const std::string& s, Rgb c, int scale) {
  // Integer halving puts an odd leftover pixel on the right; text wider than w starts left of x.
  text(x + (w - textWidth(s, scale)) / 2, y, s, c, scale);
}

std::vector<std::uint8_t> Canvas::bmp() const {
  // Each row is padded up to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
  std::uint32_t row = (std::uint32_t(w_) * 3 + 3) & ~3u;
  std::uint32_t bits = row * std::uint32_t(h_);
  std::vector<std::uint8_t> v;
  v.reserve(54 + bits);
  // A 14-byte file header (signature, total size, reserved zero, pixel offset 54), then the
  // 40-byte info header: width, a positive height for bottom-up rows, one plane, 24 bits, no
  // compression, the pixel byte count.
  v.push_back('B');
  v.push_back('M');
  put32(v, 54 + bits);
  put32(v, 0);
  put32(v, 54);
  put32(v, 40);
  put32(v, std::uint32_t(w_));
  put32(v, std::uint32_t(h_));
  put16(v, 1);
  put16(v, 24);
  put32(v, 0);
  put32(v, bits);
  put32(v, 2835);
  put32(v, 2835);
  put32(v, 0);
  put32(v, 0);
  // Rows are written bottom first, and each pixel is written as blue, green, red from 0xRRGGBB.
  for (int y = h_ - 1; y >= 0; --y) {
    std::size_t start = v.size();
    for (int x = 0; x < w_; ++x) {
      Rgb c = at(x, y);
      v.push_back(std::uint8_t(c));
      v.push_back(std::uint8_t(c >> 8));
      v.push_back(std::uint8_t(c >> 16));
    }
    while (v.size() - start < row) v.push_back(0);
  }
  return v;
}

// The file is only written once the whole image has been built in memory.
bool Canvas::save(const std::string& path, std::string* err) const {
  const auto b = bmp();
  return plat::path::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), err);
}

} // namespace picgen
