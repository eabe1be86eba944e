#pragma once
// What the pictures of a worksheet show, read as a user reads them: the
// filled step marks of the flow blocks, and whether a part of the sheet
// differs from one picture to the next.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>
#include <vector>

namespace zerlotest {

// The filled step marks of a picture (solid dark squares of at least 5 x 4
// points, the mark in a flow block's lower right corner): their centres.
inline std::vector<QPoint> stepMarks(const QImage& img) {
  auto dark = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 80;
  };
  std::vector<QPoint> marks;
  for (int y = img.height() / 10; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (!dark(x, y) || dark(x - 1, y) || dark(x, y - 1)) continue;
      bool solid = true;
      for (int dy = 0; dy < 4 && solid; ++dy)
        for (int dx = 0; dx < 5 && solid; ++dx) solid = dark(x + dx, y + dy);
      if (solid) marks.emplace_back(x + 2, y + 2);
    }
  return marks;
}
inline std::vector<QPoint> stepMarks(const std::string& png) { return stepMarks(QImage(QString::fromStdString(png))); }

// How many different pictures a part of the pictures shows (1 when it never
// changes).
inline int distinctViews(const std::vector<QImage>& pictures, const QRect& part) {
  std::vector<QImage> seen;
  for (const QImage& p : pictures) {
    const QImage view = p.copy(part);
    bool known = false;
    for (const QImage& s : seen) known = known || s == view;
    if (!known) seen.push_back(view);
  }
  return int(seen.size());
}

} // namespace zerlotest
