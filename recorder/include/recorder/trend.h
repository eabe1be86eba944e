#pragma once
// Drawing of the trend window through the drawing layer: layout, value rows,
// plot columns, grid, time axis, axis scales, side panel, roll and the cursor
// read-out. Everything draws on the drawing layer's current device (set by
// the window's paint or by gdi_SetCurrent); without one only the state moves.
#include "recorder/recorder.h"

#include <cstdint>
#include <string>

namespace rec {

// The one rule of a trend window's units: it is laid out and drawn in device
// pixels, whatever zoom the worksheets are drawn at (0.3 to 10). While a
// TrendPixels lives the drawing layer draws unscaled; the zoom it had comes
// back afterwards, so the sheets drawn next keep theirs.
class TrendPixels {
public:
  TrendPixels();
  ~TrendPixels();
  TrendPixels(const TrendPixels&) = delete;
  TrendPixels& operator=(const TrendPixels&) = delete;

private:
  float zoom_;
};

// The current window's client size in pixels (the layer's window tells it;
// else the sheet-unit size given, times the zoom).
void tr_WindowPixels(int sheetW, int sheetH, int& w, int& h);

// Computes the plot geometry from the window rectangle. Below 150 pixels of
// height there is no layout (layoutValid false, nothing is drawn).
void tr_SetLayout(Recorder& r, int left, int top, int width, int height);
// The left strip a trend window keeps for its side panel and two axis scales.
int tr_LeftStrip(int clientWidth);
// Lays out a trend window of a client size (the plot window right of the strip).
void tr_SetClientSize(Recorder& r, int clientWidth, int clientHeight);

std::int16_t tr_ValueToRow(const Recorder& r, double value, const ChannelRecord& c);
// Grid dot step of a division width: /10, /5, /2 or itself, the first >= 2.5.
double tr_GridStep(int pxPerDivision);

void tr_PaintTrend(Recorder& r);
void tr_DrawFrame(Recorder& r);
void tr_DrawTimeAxis(Recorder& r);
void tr_DrawFullGrid(const Recorder& r);
void tr_DrawGridColumn(const Recorder& r, int column);
void tr_DrawColumn(Recorder& r, bool draw, double t, const double* values);
void tr_DrawXYColumn(Recorder& r, bool draw, int column, double fraction, const double* values);
void tr_RollDivision(Recorder& r, bool draw);
// Rolls on by whole divisions at once, to the page whose left edge lies at
// most a page before time t (the state that many single rolls leave, the
// plot cleared once and drawn anew from its left edge): a time far ahead
// costs one clearing, not a roll per division passed. False (nothing
// changed) when those divisions are no finite time.
bool tr_RollToPage(Recorder& r, bool draw, double t);
// Probe marks of the channels bound to a logic and instance list, drawn on a
// worksheet with the view offset.
void tr_DrawProbeMarks(const Recorder& r, const model::LogicRecord* logic, int scrollX, int scrollY);

// Read-out at a window point; false when nothing is read out. The keyboard
// variants move the read-out column (dx) or switch to the channel above (+1)
// or below (-1).
bool tr_CursorReadout(Recorder& r, int x, int y);
bool tr_ReadoutStep(Recorder& r, int dx);
bool tr_ReadoutSwitch(Recorder& r, int direction);

// Accessors of the recording state.
struct TrendSummary {
  double firstTime, lastTime, sampleTime, columnTime, timePerDivision;
  int divisions, column, left, top, width, height;
};
TrendSummary tr_Summary(const Recorder& r);
bool tr_SetMarker(Recorder& r, int index, const TimeMarker& m);
bool tr_GetMarker(const Recorder& r, int index, TimeMarker& m);

// The title of the status line.
const std::string& rs_Title();
void rs_UnitInitTitle();

} // namespace rec
