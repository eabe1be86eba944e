/*
 * Draws a scrolling strip-chart recorder on the current drawing device and reads values back from
 * it. tr_SetClientSize and tr_SetLayout derive all pixel geometry from the window size.
 * tr_PaintTrend then clears the window and draws the frame, axis scales, side panel and grid
 * before handing over to tr_ResetWindow and tr_RecorderAccess. Each new sample passes through
 * tr_DrawColumn, or tr_DrawXYColumn in XY mode, which turns values into rows with tr_ValueToRow,
 * joins them to the previous point and stores them in each channel's ring of samples;
 * tr_RollDivision and tr_RollToPage move the picture on when the plot is full. The read-out
 * functions map a pixel column back to a ring slot and write the found values into the status
 * text, and all shared state lives in the Recorder passed in.
 */
#include "recorder/trend.h"

#include "display/gdi.h"
#include "model/real.h"
#include "recorder/recfiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rec {

using disp::Pt16;

namespace {

constexpr int kScaleWidth = 60;    // one axis scale left of the plot
constexpr int kPanelWidth = 130;   // the side panel left of the scales
constexpr int kTextHeight = 9;     // smallest text class: 10 pixels high, 5 wide
// Text width is estimated as characters times this, and is used to centre labels on ticks and
// captions.
constexpr int kCharW = 5;

// Coordinates are saturated to the 16-bit range rather than wrapped, so far off-screen points stay
// on the correct side.
Pt16 pt(int x, int y) { return Pt16{std::int16_t(std::clamp(x, -32768, 32767)), std::int16_t(std::clamp(y, -32768, 32767))}; }

// Every drawing routine checks this first; when it fails, the bookkeeping in the column and roll
// functions still runs and only the painting is skipped.
bool canDraw(const Recorder& r) { return r.layoutValid && disp::gdi_CurrentDevice() != nullptr; }

void line(int x1, int y1, int x2, int y2) {
  const Pt16 p[2] = {pt(x1, y1), pt(x2, y2)};
  disp::gdi_Polyline(2, p);
}

// Colour 0 serves as the background throughout, so this erases the rectangle between the two
// corners.
void clearBox(int l, int t, int r, int b) {
  disp::gdi_SetFillColor(0);
  disp::gdi_FillRect(pt(l, t), pt(r, b));
}

// Text with its top-left corner at x, y (the layer anchors at the baseline).
void text(int x, int y, const std::string& s) { disp::gdi_Text(x, y + 12, s); }

// Markers in batches of at most n points.
void dots(const std::vector<Pt16>& pts, std::size_t batch) {
  // The last batch takes what remains; for example, 100 points in batches of 40 give calls with
  // 40, 40 and 20 points.
  for (std::size_t i = 0; i < pts.size(); i += batch)
    disp::gdi_Markers(int(std::min(batch, pts.size() - i)), pts.data() + i);
}

std::string twoDigits(int n) {
  char b[8];
  // Only the last two digits are kept, so 123 prints as 23.
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

// A number as text of 7 characters, trimmed at its end.
std::string num7(double v) {
  // The field is padded to 7 places; trailing blanks are dropped so that centring uses the visible
  // length.
  std::string s = vf_NumberField(v, 7);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The x of the last plot column, since columns run from 0 to recWidth.
int rightEdge(const Recorder& r) { return r.recX0 + r.recWidth; }

} // namespace

// ---- units ----

TrendPixels::TrendPixels() : zoom_(disp::gdi_GetZoom()) {
  // The previous zoom is kept in zoom_ and the factor is set to 1, so coordinates are device
  // pixels until the destructor restores the saved value when the object leaves scope.
  const float one = 1.0f;
  disp::gdi_SetZoom(&one);
}

TrendPixels::~TrendPixels() { disp::gdi_SetZoom(&zoom_); }

void tr_WindowPixels(int sheetW, int sheetH, int& w, int& h) {
  // The client size is used when the device reports one; otherwise the sheet size is scaled by the
  // zoom, so 800 by 600 at zoom 1.5 gives 1200 by 900.
  if (disp::gdi_ClientSize(w, h)) return;
  const float z = disp::gdi_GetZoom();
  w = int(std::lround(sheetW * double(z)));
  h = int(std::lround(sheetH * double(z)));
}

// ---- layout ----

int tr_LeftStrip(int clientWidth) { return (clientWidth > 400 ? kPanelWidth : 0) + 2 * kScaleWidth; }

void tr_SetClientSize(Recorder& r, int clientWidth, int clientHeight) {
  // For a width of 1000 the strip is 130 + 2*60 = 250, so the plot area starts at x 250 and is 750
  // wide, below a 10-pixel top margin.
  const int strip = tr_LeftStrip(clientWidth);
  tr_SetLayout(r, strip, 10, clientWidth - strip, clientHeight - 10);
}

void tr_SetLayout(Recorder& r, int left, int top, int width, int height) {
  r.winLeft = left;
  r.winTop = top;
  r.winWidth = width;
  r.winHeight = height;
  r.hasWindow = true;
  // At most four value scales are kept; record 0 of recAxes serves the x axis and records 1 to 4
  // serve the scales.
  r.recAxesShown = std::min<std::uint16_t>(r.recAxesShown, 4);
  r.recLastDrawnTime = r.recFirstTime = r.recLastTime = -1.0;
  const int a = (height - 50) / 10;
  // The division size is rounded down to a multiple of 10; height 460 gives a = 41 and px = 40.
  const int px = a / 10 * 10;
  // Below 150 pixels there is no division of at least 10 pixels: no layout.
  r.layoutValid = false;
  if (px < 10 || width < px) return;
  r.recPxPerDivisionX = r.recPxPerDivisionY = std::int16_t(px);
  // Continuing the example, width 750 gives 18 divisions and 719 columns per page.
  r.recDivisions = std::int16_t(width / px);
  r.recColumnsPerPage = std::int16_t(px * r.recDivisions - 1);
  // With more than two scales, the plot moves right by one division to make room for the extra
  // scales, which are drawn left of recX0 at steps of 60.
  r.recX0 = std::int16_t(left + width - r.recColumnsPerPage - 1 + (r.recAxesShown > 2 ? px : 0));
  // Each shown scale beyond the first costs one division; two scales give 17 divisions and a plot
  // width of 40*17-15 = 665.
  r.recDivisionsShown = std::int16_t(r.recDivisions - r.recAxesShown + 1);
  r.recWidth = std::int16_t(px * r.recDivisionsShown - 15);
  // (460-50)/40 gives 10 vertical divisions, so recBottom lies 399 pixels below recTop.
  r.recDivisionsY = std::int16_t((height - 50) / px);
  r.recTop = std::int16_t(top);
  r.recBottom = std::int16_t(top + r.recDivisionsY * px - 1);
  r.recWindowLength = r.recDivisionsShown * r.recTimePerDivision - r.recTimePerDivision;
  // With 1 second per division and 40 pixels, each column stands for 0.025 seconds.
  r.recTimePerColumn = r.recTimePerDivision / px;
  // Channel i takes its settings from table entry i+1; the loop stops at whichever list runs out
  // first.
  for (std::size_t i = 0; i < r.channels.size() && i + 1 < r.recChannelTable.size(); ++i) {
    ChannelRecord& c = *r.channels[i];
    const ChannelSettings& e = r.recChannelTable[i + 1];
    c.offset = e.offset;
    c.factor = e.factor;
    // An axis number of 5 or more falls back to axis 1.
    c.axis = e.axis < 5 ? e.axis : 1;
    c.hidden = e.shown ? 0 : 1;
    c.interpolate = e.interpolate;
    // Rings are only ever grown, to ringSlots(), and new slots are filled with kNoValue.
    if (c.samples.size() < r.ringSlots()) c.samples.assign(r.ringSlots(), kNoValue);
  }
  // The layout needs a positive width and at least two shown divisions, otherwise nothing is
  // drawn.
  r.layoutValid = r.recWidth > 0 && r.recDivisionsShown > 1;
}

std::int16_t tr_ValueToRow(const Recorder& r, double value, const ChannelRecord& c) {
  // Returns -2 for any value not above recNoValue, NaN included, because the negated comparison
  // catches it.
  if (!(value > r.recNoValue)) return -2;
  const double y = value * c.factor + c.offset;
  const AxisRecord& ax = r.recAxes[&c == r.xChannel ? 0 : std::min<std::size_t>(c.axis, 4)];
  // The axis scale is in divisions per unit; for example, y 2, axis offset 0, scale 0.5 and 40
  // pixels per division give row 40.
  double row = r.recPxPerDivisionY * ((y - ax.offset) * ax.scale);
  // The negated test also sends a NaN row to recRowMin.
  if (!(row >= r.recRowMin)) row = r.recRowMin;
  if (row > r.recRowMax) row = r.recRowMax;
  return model::rl_Round(row);
}

double tr_GridStep(int px) {
  // Picks the finest of px/10, px/5 and px/2 that is at least 2.5 pixels: px 40 gives 4, and px 10
  // gives 5; px 4 gives 4.
  for (double d : {px / 10.0, px / 5.0, px / 2.0})
    if (d >= 2.5) return d;
  return px;
}

// ---- grid ----

void tr_DrawGridColumn(const Recorder& r, int column) {
  if (!canDraw(r)) return;
  const int x = r.recX0 + column;
  // Unless deviceFlag is set, the column is first erased with a background line, which overwrites
  // the old trace before new points are drawn.
  if (!r.deviceFlag) {
    disp::gdi_SetLineColor(0);
    line(x, r.recTop, x, r.recBottom + 1);
  }
  if (!r.recGrid || r.deviceFlag) return;
  disp::gdi_SetLineColor(1);
  const int px = r.recPxPerDivisionX;
  const double d = tr_GridStep(px);
  std::vector<Pt16> pts;
  // A column on a division boundary gets a vertical dotted line; any other column on a multiple of
  // d gets one dot on each horizontal grid line. With px 40 and d 4, column 80 is a boundary and
  // column 84 a dot column.
  if (column != 0 && column % px == 0) {
    for (double y = r.recBottom; y >= r.recTop; y -= d) pts.push_back(pt(x, int(std::lround(y))));
  } else if (std::fmod(column, d) == 0.0) {
    for (int y = r.recBottom; y >= r.recTop; y -= r.recPxPerDivisionY) pts.push_back(pt(x, y));
  }
  dots(pts, 40);
}

void tr_DrawFullGrid(const Recorder& r) {
  if (!canDraw(r) || !r.recGrid || r.deviceFlag) return;
  disp::gdi_SetLineColor(1);
  const double d = tr_GridStep(r.recPxPerDivisionX);
  std::vector<Pt16> pts;
  for (int j = 1; j <= r.recDivisionsY; ++j) {
    const int y = r.recBottom - j * r.recPxPerDivisionY;
    // Horizontal dotted lines run from recX0 to 8 pixels short of the right edge; vertical ones
    // follow at each shown division boundary.
    if (y < r.recTop) break;
    for (double x = r.recX0; x < rightEdge(r) - 8; x += d) pts.push_back(pt(int(std::lround(x)), y));
  }
  for (int k = 1; k < r.recDivisionsShown; ++k) {
    const int x = r.recX0 + k * r.recPxPerDivisionX;
    if (x > rightEdge(r)) break;
    for (double y = r.recBottom; y >= r.recTop; y -= d) pts.push_back(pt(x, int(std::lround(y))));
  }
  dots(pts, 71);
}

// ---- time axis and frame ----

namespace {

void timeLabel(const Recorder& r, int k) {
  double v = 0.0, step = r.recTimePerDivision;
  if (r.recXY) {
    const AxisRecord& a0 = r.recAxes[0];
    // In XY mode one division is 1/scale units of the x axis, starting at its offset; a zero scale
    // gives step 0.
    step = a0.scale != 0.0 ? 1.0 / a0.scale : 0.0;
    v = a0.offset + k * step;
  } else {
    v = r.recTime + k * step;
  }
  // Values far smaller than one step, such as rounding residue, print as 0.
  if (std::fabs(v) * 10000.0 < std::fabs(step)) v = 0.0;
  const std::string s = num7(v);
  // The label is centred on its tick, but it is never placed more than 20 pixels left of the plot.
  const int x = r.recX0 + k * r.recPxPerDivisionX - int(s.size()) * kCharW / 2;
  text(std::max(x, r.recX0 - 20), r.recBottom + 8, s);
}

// Only every other tick is labelled; which half is chosen follows recPhase, which flips on each
// one-division roll, so labels stay on the same grid lines as the picture moves.
bool labelled(const Recorder& r, int k) { return (k % 2 == 0) == (r.recPhase != 0); }

} // namespace

void tr_DrawTimeAxis(Recorder& r) {
  if (!canDraw(r)) return;
  disp::gdi_SetTextHeight(kTextHeight, nullptr, nullptr, nullptr, nullptr);
  disp::gdi_SetWriteMode(2);
  // The strip below the plot is cleared first, because labels written by earlier calls would
  // otherwise overlap the new ones.
  clearBox(r.recX0 - 25, r.recBottom + 2, rightEdge(r) + 40, r.recBottom + 36);
  disp::gdi_SetLineColor(1);
  for (int k = 0; k < r.recDivisionsShown; ++k) {
    const int x = r.recX0 + k * r.recPxPerDivisionX;
    if (x > rightEdge(r)) break;
    line(x, r.recBottom + 1, x, r.recBottom + 6);
    if (labelled(r, k)) timeLabel(r, k);
  }
  char caption[40];
  // The caption is cut to 39 characters to fit its buffer.
  std::snprintf(caption, sizeof caption, "%.39s", r.recXY ? r.recAxes[0].name : "Time");
  text(r.recX0 + (r.recWidth - int(std::strlen(caption)) * kCharW) / 2, r.recBottom + 22, caption);
  disp::gdi_SetWriteMode(1);
}

void tr_DrawFrame(Recorder& r) {
  if (!canDraw(r)) return;
  // The frame lies one pixel outside the plot on every side.
  const int l = r.recX0 - 1, t = r.recTop - 1, rt = rightEdge(r) + 1, b = r.recBottom + 1;
  disp::gdi_SetLineColor(1);
  const Pt16 frame[5] = {pt(l, t), pt(rt, t), pt(rt, b), pt(l, b), pt(l, t)};
  disp::gdi_Polyline(5, frame);
  // Axis record 0 keeps the frame while painted.
  const std::int16_t f[4] = {std::int16_t(l), std::int16_t(b), std::int16_t(rt - l), 30};
  // Four 16-bit values are copied byte by byte, so lead must hold at least 8 bytes.
  std::memcpy(r.recAxes[0].lead, f, sizeof f);
  disp::gdi_SetTextHeight(kTextHeight, nullptr, nullptr, nullptr, nullptr);
  disp::gdi_SetWriteMode(2);
  for (int k = 1; k <= r.recAxesShown; ++k) {
    const AxisRecord& a = r.recAxes[std::size_t(k)];
    // Scale 1 stands 4 pixels left of the plot and each further scale stands 60 pixels further
    // left; with recX0 280 they are at 276 and 216.
    const int right = r.recX0 - 4 - (k - 1) * kScaleWidth;
    clearBox(right - kScaleWidth + 3, r.recTop - 1, right + 1, r.recBottom + 2);
    disp::gdi_SetLineColor(1);
    line(right, r.recTop, right, r.recBottom + 1);
    for (int j = 0; j <= r.recDivisionsY; ++j) {
      const int y = r.recBottom - j * r.recPxPerDivisionY;
      if (y < r.recTop) break;
      line(right - 3, y, right + 1, y);
      // The label value inverts the axis mapping of tr_ValueToRow; only the interior lines are
      // labelled.
      const double v = a.scale != 0.0 ? j / a.scale + a.offset : 0.0;
      if (j > 0 && j < r.recDivisionsY) text(right - 4 - 7 * kCharW, y - 5, num7(v));
    }
    text(right - 12, r.recTop, twoDigits(k));
    // Unit and name written upward beside the scale.
    disp::gdi_SetTextRotation(900);
    char label[60];
    // The unit is limited to 17 characters and the name to 39, so both fit the buffer.
    std::snprintf(label, sizeof label, "%.17s %.39s", a.unit, a.name);
    disp::gdi_Text(right - kScaleWidth + 3, r.recBottom - 2, label);
    disp::gdi_SetTextRotation(0);
    // The font is reselected after the rotation is reset, before the next scale is drawn.
    disp::gdi_SelectFont(0);
  }
  disp::gdi_SetWriteMode(1);
}

namespace {

void drawSidePanel(Recorder& r) {
  // The panel occupies x 5 to 125 of the 130-pixel strip that tr_LeftStrip reserves.
  const int l = 5, rt = kPanelWidth - 5;
  disp::gdi_SetLineColor(1);
  disp::gdi_SetTextHeight(kTextHeight, nullptr, nullptr, nullptr, nullptr);
  disp::gdi_SetWriteMode(2);
  auto box = [](int x1, int y1, int x2, int y2) {
    const Pt16 p[5] = {pt(x1, y1), pt(x2, y1), pt(x2, y2), pt(x1, y2), pt(x1, y1)};
    disp::gdi_Polyline(5, p);
  };
  // Axis label and trigger.
  box(l, r.recTop, l + 60, r.recTop + 20);
  const std::string axis = r.recXY ? "X [" + twoDigits(r.recXChannel) + "]" : std::string("Time");
  text(l + 5, r.recTop + 5, axis);
  box(l + 70, r.recTop, rt, r.recTop + 20);
  // A negative trigger shows Fall, a positive one Rise and zero Cont; a falling trigger draws the
  // other half of the circle.
  text(l + 74, r.recTop + 5, r.recTrigger < 0 ? "Fall" : r.recTrigger > 0 ? "Rise" : "Cont");
  // Half-circle symbol of the trigger edge.
  disp::gdi_Arc(rt - 9, r.recTop + 12, 5, 5, r.recTrigger < 0 ? 1800 : 0, r.recTrigger < 0 ? 3600 : 1800);
  // Legend: number, pen colour, axis.
  int y = r.recTop + 30;
  for (std::size_t i = 0; i < r.channels.size(); ++i, y += 12) {
    // Each row is 12 pixels high, and rows stop where the next one would pass 30 pixels below the
    // plot.
    if (y + 10 > r.recBottom + 30) break;
    const ChannelRecord& c = *r.channels[i];
    disp::gdi_SetLineColor(1);
    text(l + 2, y, twoDigits(int(i) + 1));
    disp::gdi_SetLineColor(int(i) + 1);
    disp::gdi_SetLineWidth(2);
    line(l + 20, y + 5, l + 70, y + 5);
    disp::gdi_SetLineWidth(1);
    disp::gdi_SetLineColor(1);
    // The axis number is shown only for channels with a logic record.
    text(l + 80, y, c.logic ? "A" + std::to_string(c.axis) : "--");
  }
  disp::gdi_SetWriteMode(1);
}

} // namespace

void tr_PaintTrend(Recorder& r) {
  r.recLabelPhase = 0;
  // Zoom stays at 1 for the whole repaint, including the calls after the if.
  const TrendPixels pixels;
  if (canDraw(r)) {
    disp::gdi_SetLineType(0);
    disp::gdi_SetLineWidth(1);
    const int clientW = r.winLeft + r.winWidth;
    // Clears the whole client area, the side panel and the scale area included.
    clearBox(0, 0, clientW + 1, r.winTop + r.winHeight + 11);
    tr_DrawFrame(r);
    // The same 400-pixel width test as tr_LeftStrip decides whether the panel exists.
    if (clientW > 400) drawSidePanel(r);
    if (r.recGrid && !r.deviceFlag) tr_DrawFullGrid(r);
  }
  r.redrawRequest = true;
  // Scrolling and redraw state are reset even when nothing could be painted.
  r.recScrollPage = r.recScrollPos = 0;
  tr_ResetWindow(r);
  tr_DrawTimeAxis(r);
  tr_RecorderAccess(r, true, 0, 0.0);
}

// ---- columns ----

namespace {

// An arrow 11 pixels high left of the point with the channel number beside
// it (left, since the columns to the right are still to be cleared).
void channelMarker(int x, int y, int number) {
  const Pt16 arrow[4] = {pt(x - 1, y - 1), pt(x - 5, y - 11), pt(x - 1, y - 11), pt(x - 1, y - 1)};
  disp::gdi_Polyline(4, arrow);
  text(x - 17, y - 12, twoDigits(number));
}

// One channel at plot column x; the previous point comes from the entry.
void drawChannelAt(Recorder& r, bool draw, std::size_t i, int column, double value) {
  ChannelRecord& c = *r.channels[i];
  const std::int16_t row = tr_ValueToRow(r, value, c);
  const int edge = rightEdge(r);
  int newX = std::min(r.recX0 + column, edge);
  // recLastRows holds the x of each channel's previous point; at column 0, or while it is
  // negative, as after tr_RollToPage, the segment starts at the new point.
  int prevX = r.recLastRows[i];
  if (column == 0 || prevX < 0) prevX = newX;
  prevX = std::min(prevX, edge);
  r.recLastRows[i] = std::int16_t(newX);
  if (draw && !c.hidden && row >= -1) {
    // A previous row below -1 marks a gap, so drawing resumes from the new point itself.
    int prevRow = c.lastRow < -1 ? row : c.lastRow;
    const int b = r.recBottom;
    disp::gdi_SetLineColor(int(i) + 1);
    if (c.interpolate) {
      // The slanted segment starts one row closer to the new row; previous row 20 and new row 25
      // draw from 21 to 25.
      if (prevRow < row) ++prevRow;
      else if (prevRow > row) --prevRow;
      line(prevX, b - prevRow, newX, b - row);
    } else if (row != prevRow) {
      // Without interpolation the trace steps: it goes vertically at the previous x, then
      // horizontally to one past the new x.
      const Pt16 p[3] = {pt(prevX, b - prevRow), pt(prevX, b - row), pt(newX + 1, b - row)};
      disp::gdi_Polyline(3, p);
    } else {
      line(prevX, b - row, newX + 1, b - row);
    }
    // recLabelPhase counts columns, so each channel gets a marker once every 140 columns, at phase
    // 40, 80 or 120 for channels 1 to 3 and at 20 for channel 4. The marker needs 50 pixels from
    // the left and a row above 10.
    if (((i + 1) * 40) % 140 == r.recLabelPhase % 140 && newX > r.recX0 + 50 && row > 10) {
      disp::gdi_SetTextHeight(kTextHeight, nullptr, nullptr, nullptr, nullptr);
      disp::gdi_SetWriteMode(2);
      channelMarker(newX, b - row, int(i) + 1);
      disp::gdi_SetWriteMode(1);
    }
  }
  // Values not above kNoValue are stored as kNoValue, so the read-out finds a gap there.
  if (r.recRingIndex >= 0 && std::size_t(r.recRingIndex) < c.samples.size())
    c.samples[std::size_t(r.recRingIndex)] = value > kNoValue ? value : kNoValue;
  // lastRow is updated even for hidden or undrawn channels, so the next segment starts correctly.
  c.lastRow = row;
}

double columnValue(const Recorder& r, const ChannelRecord& c, double v, double fraction, double columnTime,
                   double t) {
  if (!(v > kNoValue)) return kNoValue;
  // Fraction 0 gives v and fraction 1 gives the last value; for example, last 10, v 20 and
  // fraction 0.25 give 17.5.
  if (c.interpolate) return c.lastValue > kNoValue ? v - (v - c.lastValue) * fraction : v;
  // Without interpolation the last value holds until the column time reaches t.
  return columnTime < t ? c.lastValue : v;
}

} // namespace

void tr_DrawColumn(Recorder& r, bool draw, double t, const double* values) {
  draw = draw && canDraw(r);
  // This is the share of the interval from the previous drawn time to t that lies after the column
  // time; previous 1.0, t 2.0 and column 1.5 give 0.5, and equal times give 1.
  const double fraction = t == r.recLastDrawnTime ? 1.0 : (t - r.recColumnTime) / (t - r.recLastDrawnTime);
  // The grid column is drawn before the traces because it also erases the column.
  if (draw && !r.recXY) tr_DrawGridColumn(r, r.recColumn);
  for (std::size_t i = 0; i < r.channels.size(); ++i) {
    ChannelRecord& c = *r.channels[i];
    // values is indexed by channel position; channels without logic and the x channel are skipped.
    if (!c.logic || &c == r.xChannel) continue;
    drawChannelAt(r, draw, i, r.recColumn, columnValue(r, c, values[i], fraction, r.recColumnTime, t));
  }
  if (draw) {
    for (int m = 0; m < 4; ++m) {
      const TimeMarker& mk = r.recMarkers[std::size_t(m)];
      // The tolerance is slightly more than half a column, so a marker time halfway between two
      // columns is still caught.
      if (mk.shown && std::fabs(mk.time - r.recColumnTime) < r.recTimePerColumn / 1.9999) {
        disp::gdi_SetLineColor(mk.colour);
        const int x = r.recX0 + r.recColumn;
        line(x, r.recTop, x, r.recBottom + 1);
      }
    }
  }
  r.recRingStart = r.recRingIndex;
  // The phase wraps after 10000 columns, so it never overflows.
  if (++r.recLabelPhase > 10000) r.recLabelPhase = 0;
}

void tr_DrawXYColumn(Recorder& r, bool draw, int column, double fraction, const double* values) {
  draw = draw && canDraw(r);
  // Columns outside 0 to recWidth are ignored.
  if (column < 0 || column > r.recWidth) return;
  for (std::size_t i = 0; i < r.channels.size(); ++i) {
    ChannelRecord& c = *r.channels[i];
    if (!c.logic || &c == r.xChannel) continue;
    const double v = values[i];
    double value = v;
    if (c.interpolate && v > kNoValue && c.lastValue > kNoValue) value = v - (v - c.lastValue) * fraction;
    // The ring index is set to the column for the call, so the sample lands in slot column, and it
    // is then restored.
    const std::int16_t keepRing = r.recRingIndex;
    r.recRingIndex = std::int16_t(column);
    drawChannelAt(r, draw, i, column, v > kNoValue ? value : kNoValue);
    r.recRingIndex = keepRing;
  }
}

void tr_RollDivision(Recorder& r, bool draw) {
  const int px = r.recPxPerDivisionX;
  r.recTime += r.recTimePerDivision;
  r.recPhase = r.recPhase ? 0 : 1;
  // The column moves to the start of the freed last division; with width 665 and px 40 that is
  // column 626.
  r.recColumn = std::int16_t(r.recWidth - px + 1);
  for (auto& e : r.recLastRows)
    if (e >= 0) e = std::int16_t(std::max(0, e - px));
  if (!(draw && canDraw(r))) return;
  disp::Device* dev = disp::gdi_CurrentDevice();
  // The plot moves one division to the left; the freed strip is cleared.
  const int sx = r.recX0 + px, w = r.recWidth - px + 1, top = r.recTop, h = r.recBottom + 1 - top;
  std::vector<std::uint32_t> pixels;
  // If the pixels cannot be read, the old picture stays in place and only the freed strip is
  // cleared.
  if (w > 0 && dev->readPixels(sx, top, w, h, pixels))
    dev->drawBitmap(r.recX0, top, w, h, w, h, pixels.data(), disp::kSrcCopy, nullptr);
  clearBox(r.recX0 + r.recWidth - px + 1, top, rightEdge(r) + 1, r.recBottom + 1);
  // The time texts move with the picture: written anew under every division.
  tr_DrawTimeAxis(r);
}

bool tr_RollToPage(Recorder& r, bool draw, double t) {
  const double tpd = r.recTimePerDivision, tpc = r.recTimePerColumn;
  if (!(tpd > 0) || !(tpc > 0)) return false;
  // The time of the left edge before any roll: the divisions count from it.
  const double origin = r.recColumnTime - r.recColumn * tpc - r.recTime;
  const double page = tpc * (r.recWidth + 1);
  // The roll counts whole divisions so that t falls inside the new page; for example, origin 0, 1
  // s per division and a page of 16.65 s give t 40 → k 24.
  const double k = std::ceil((t - page - origin) / tpd);
  const double left = k * tpd;
  // Returns false for non-finite results or k ≤ 0, which means t is already on the page.
  if (!std::isfinite(origin) || !std::isfinite(k) || !std::isfinite(left) || k <= 0 ||
      !std::isfinite(origin + left))
    return false;
  r.recTime = left;
  r.recColumnTime = origin + left;
  // An odd number of divisions flips the label phase just as that many single rolls would.
  if (std::fmod(k, 2.0) != 0) r.recPhase = r.recPhase ? 0 : 1;
  r.recColumn = 0;
  r.recRingStart = r.recRingIndex;
  // All previous points and ring contents are cleared, so the new page starts without joining
  // lines to old data.
  r.recLastRows.fill(-999);
  for (auto& c : r.channels) {
    c->samples.assign(c->samples.size(), kNoValue);
    c->lastRow = -2;
  }
  if (draw && canDraw(r)) {
    clearBox(r.recX0, r.recTop, rightEdge(r) + 1, r.recBottom + 1);
    tr_DrawTimeAxis(r);
  }
  return true;
}

// ---- probe marks ----

void tr_DrawProbeMarks(const Recorder& r, const model::LogicRecord* logic, int scrollX, int scrollY) {
  if (!disp::gdi_CurrentDevice()) return;
  auto mark = [&](const ChannelRecord& c, const std::string& label) {
    // A null logic record marks nothing, since channels without logic are skipped.
    if (c.logic != logic || !c.logic) return;
    const int x = c.pickX - scrollX, y = c.pickY - scrollY;
    disp::gdi_SetLineColor(1);
    const Pt16 sq[5] = {pt(x - 2, y - 2), pt(x + 2, y - 2), pt(x + 2, y + 2), pt(x - 2, y + 2), pt(x - 2, y - 2)};
    disp::gdi_Polyline(5, sq);
    text(x + 4, y - 12, label);
  };
  for (std::size_t i = 0; i < r.channels.size(); ++i)
    mark(*r.channels[i], r.channels[i].get() == r.xChannel ? std::string(" X") : twoDigits(int(i) + 1));
  if (r.gateChannel) mark(*r.gateChannel, " Z");
}

// ---- read-out ----

namespace {

int slotOf(const Recorder& r, int c) {
  // The current ring slot belongs to column recColumn, so column c lies c - recColumn slots away,
  // wrapped into 0..recWidth. For example, n 666, index 10, column 100 and c 20 give slot 596.
  int s = r.recRingIndex - r.recColumn + c;
  const int n = r.recWidth + 1;
  while (s < 0) s += n;
  while (s > r.recWidth) s -= n;
  return s;
}

bool readoutAt(Recorder& r, int c, ChannelRecord* ch) {
  const int n = r.numberOf(ch);
  const double y = ch->samples[std::size_t(slotOf(r, c))];
  // The fields are overwritten in place: the number at 3, x at 13 and y at 31, each of the last
  // two 12 places wide.
  std::string t = "Ch :   ; X =             ; Y =             ;     ";
  t.replace(3, 2, twoDigits(n));
  double x = 0.0;
  if (r.recXY && r.xChannel) {
    const AxisRecord& a0 = r.recAxes[0];
    // In XY mode the column goes through axis 0 and then the x channel's factor and offset back to
    // a raw value.
    x = c / (r.recPxPerDivisionX * a0.scale) + a0.offset;
    if (r.xChannel->factor != 0.0) x = (x - r.xChannel->offset) / r.xChannel->factor;
  } else {
    x = r.recTime + c * r.recTimePerColumn;
  }
  t.replace(13, 12, vf_NumberField(x, 12));
  // While rolling before the first roll, columns at or right of the current one hold no drawn
  // data, so Y stays blank.
  const bool notDrawn = r.recRoll && c >= r.recColumn && r.recTime == 0.0;
  if (y > kNoValue && !notDrawn) t.replace(31, 12, vf_NumberField(y, 12));
  r.statusText = t;
  r.recReadoutChannel = std::uint16_t(n);
  r.recReadoutX = x;
  r.recReadoutY = y;
  return true;
}

} // namespace

bool tr_CursorReadout(Recorder& r, int x, int y) {
  if (!r.layoutValid) return false;
  const int c = x - r.recX0;
  // Points left or right of the plot, at or below its bottom row, or a recorder without channels
  // give no read-out.
  if (c < 0 || c > r.recWidth || y >= r.recBottom || r.channels.empty()) return false;
  const int slot = slotOf(r, c);
  const int cursorRow = r.recBottom - y;
  int best = 10000;
  ChannelRecord* found = nullptr;
  for (auto& ch : r.channels) {
    if (ch->hidden || !ch->logic || std::size_t(slot) >= ch->samples.size()) continue;
    const int row = tr_ValueToRow(r, ch->samples[std::size_t(slot)], *ch);
    if (row < 0) continue;
    // The channel whose row is nearest the cursor wins, and on equal distance the earlier channel
    // wins.
    if (std::abs(row - cursorRow) < best) {
      best = std::abs(row - cursorRow);
      found = ch.get();
    }
  }
  if (!found) return false;
  r.readoutColumn = c;
  return readoutAt(r, c, found);
}

bool tr_ReadoutStep(Recorder& r, int dx) {
  ChannelRecord* ch = r.channel(r.recReadoutChannel);
  if (!ch || !r.layoutValid) return false;
  // Steps are clamped to the plot, so the read-out stops at either edge.
  r.readoutColumn = std::clamp(r.readoutColumn + dx, 0, int(r.recWidth));
  return readoutAt(r, r.readoutColumn, ch);
}

bool tr_ReadoutSwitch(Recorder& r, int direction) {
  ChannelRecord* cur = r.channel(r.recReadoutChannel);
  if (!cur || !r.layoutValid || r.readoutColumn < 0) return false;
  const std::size_t slot = std::size_t(slotOf(r, r.readoutColumn));
  const int row = tr_ValueToRow(r, cur->samples[slot], *cur);
  ChannelRecord* best = nullptr;
  int bestDist = 1 << 30;
  for (auto& ch : r.channels) {
    if (ch.get() == cur || ch->hidden || !ch->logic) continue;
    const int rr = tr_ValueToRow(r, ch->samples[slot], *ch);
    if (rr < 0) continue;
    // Rows grow upward, so direction +1 looks for the nearest channel at or above the current one
    // and -1 for the nearest at or below it.
    const int d = (rr - row) * direction;
    if (d >= 0 && d < bestDist) {
      bestDist = d;
      best = ch.get();
    }
  }
  return best && readoutAt(r, r.readoutColumn, best);
}

// ---- accessors ----

TrendSummary tr_Summary(const Recorder& r) {
  // The height counts both edge rows, so it is recBottom - recTop + 1.
  return TrendSummary{r.recFirstTime, r.recLastTime, r.recSampleTime, r.recColumnTime, r.recTimePerDivision,
                      r.recDivisionsShown, r.recColumn, r.recX0, r.recTop, r.recWidth, r.recBottom - r.recTop + 1};
}

bool tr_SetMarker(Recorder& r, int index, const TimeMarker& m) {
  // Indices 0 to 4 are accepted.
  if (index < 0 || index > 4) return false;
  r.recMarkers[std::size_t(index)] = m;
  return true;
}

bool tr_GetMarker(const Recorder& r, int index, TimeMarker& m) {
  if (index < 0 || index > 4) return false;
  m = r.recMarkers[std::size_t(index)];
  return true;
}

namespace {
// Stays empty until rs_UnitInitTitle runs.
std::string gTitle;
}

const std::string& rs_Title() { return gTitle; }
// The version title fills its 21 places, so what follows it on the status
// line (the name of the level shown) stands apart from it.
void rs_UnitInitTitle() { gTitle = std::string(" Kestrum V5.05").substr(0, 21); gTitle.resize(21, ' '); }

} // namespace rec
