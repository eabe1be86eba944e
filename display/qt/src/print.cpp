/*
 * Prints a sheet by redrawing it through the drawing layer onto a QPrinter, scaled so the whole
 * sheet fits the page's paint rectangle; the PDF variant only sets up a file printer and its
 * orientation first. printSheet saves the layer's current device, window and view, installs a view
 * anchored at the sheet origin, and paints through a PrinterWindow. It then restores zoom, fonts,
 * view and device whether or not painting began. PrinterWindow opens one QtDevice on the printer,
 * shares it among nested paint calls and frees it when the outermost one ends.
 */
#include "display/print.h"

#include "display/gdi.h"
#include "display/qt_device.h"
#include "display/sheet.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>
#include <memory>

namespace disp {

namespace {

// The printer as a window of the layer: one device for the whole print.
class PrinterWindow : public DrawWindow {
public:
  explicit PrinterWindow(QPrinter& p) : printer_(p) {}
  Device* beginPaint() override {
    if (!dev_) {
      dev_ = std::make_unique<QtDevice>(static_cast<QPaintDevice*>(&printer_));
      // A painter that could not begin on the printer means no device: it is dropped and null
      // returned, so the paint fails and depth stays at zero.
      if (!dev_->painter().isActive()) {
        dev_.reset();
        return nullptr;
      }
    }
    ++depth_;
    return dev_.get();
  }
  void endPaint() override {
    // Only the outermost endPaint frees the device; a call at depth zero frees it too.
    if (depth_ > 0 && --depth_ > 0) return;
    dev_.reset();
  }
  Device* getDc() override { return beginPaint(); }
  void releaseDc() override { endPaint(); }

private:
  QPrinter& printer_;
  std::unique_ptr<QtDevice> dev_;
  int depth_ = 0;
};

} // namespace

bool printSheet(model::LogicRecord* level, QPrinter& printer, DrawView view) {
  const float zoom = gdi_GetZoom();
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // An empty paint rectangle or sheet gives false before any layer state is touched.
  if (page.width() <= 0 || page.height() <= 0 || view.sheetW <= 0 || view.sheetH <= 0) return false;
  view.printing = true;
  view.scrollX = view.scrollY = 0;
  view.viewX = view.viewY = 0;
  view.viewW = view.clientW = view.sheetW;
  view.viewH = view.clientH = view.sheetH;
  // Sheet units to printer pixels: the tighter of the two page sides.
  int num = page.width(), den = view.sheetW;
  // Ratios are compared by cross-multiplying in 64 bits, without division: page 1000 x 800 and
  // sheet 500 x 500 give 800 * 500 < 1000 * 500, so the height side wins and the scale is 800/500.
  if (static_cast<long long>(page.height()) * view.sheetW < static_cast<long long>(page.width()) * view.sheetH) {
    num = page.height();
    den = view.sheetH;
  }
  // Saved before the printing view is installed, and restored after the redraw.
  Device* prevDc = gdi_CurrentDevice();
  DrawWindow* prevWindow = gdi_CurrentWindow();
  const DrawView prevView = currentView();
  setCurrentView(view);
  PrinterWindow win(printer);
  bool ok = false;
  if (gdi_BeginPaint(&win)) {
    gdi_SetPrintScale(num, den, num, den);
    gdi_ResetAttributes();
    ws_Redraw(level);
    gdi_EndPaint();
    ok = true;
  }
  // The screen's scale and fonts come back.
  gdi_DeleteFonts();
  gdi_SetZoom(&zoom);
  setCurrentView(prevView);
  gdi_SetCurrent(prevDc, prevWindow);
  return ok;
}

bool printSheetToPdf(model::LogicRecord* level, const std::string& path, DrawView view) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageOrientation(view.sheetW >= view.sheetH ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printSheet(level, printer, view);
}

} // namespace disp
