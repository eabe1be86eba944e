/*
 * Hosts the standard dialogs library's exports from the command line: callStockwin matches an
 * export by name, checks its number argument first, fills sample records (a fixed name list, text
 * buffers, setup and file records) and calls the function through the pointer it was given, then
 * prints what the dialog wrote back. installFakeServices hands the library a static table of local
 * callbacks that return fixed handles, sizes and successes; only the picture callback draws, and
 * every drop is printed.
 */
#include "stockwin_calls.h"
#include "numbers.h"

#include "stockwin/stockwin.h"

#include "display/device.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dlghost {

namespace {

// Counts drawPicture's calls; its address also serves as the non-null dummy handle returned by
// createPicture and addBlock.
int gCalls = 0;
float zoom() { return 1.0f; }
void* createPicture(int) { return &gCalls; }
// A placeholder block: a labelled box of 60 x 40 units at (4, 4), scaled.
int drawPicture(void*, const PictureDrawParams* p) {
  ++gCalls;
  // Without a parameter record or device nothing is drawn, but the call still counts and reports
  // success.
  if (!p || !p->device) return 1;
  auto* d = static_cast<disp::Device*>(p->device);
  auto s = [p](int v) { return int(float(v) * p->scale); };
  d->setPen({disp::PenStyle::Solid, 1, {0, 0, 0}});
  d->setBrush({255, 255, 255});
  d->rectangle(s(4), s(4), s(64), s(44));
  d->setOpaqueText(false);
  d->textOut(s(10), s(18), "BLOCK");
  return 1;
}
int freePicture(void*) { return 1; }
void* addBlock(void*, const BlockDropRecord*) { return &gCalls; }
int extents(void*, void*, int* w, int* h) {
  if (w) *w = 60;
  if (h) *h = 40;
  return 1;
}
int removeBlock(void*, void*) { return 1; }
// The same function fills both drop entries of the table.
int drop(const BlockDropRecord* r) {
  std::printf("drop: %s/%s at %d,%d\n", r->library, r->name, r->x, r->y);
  return 1;
}

// A three-name list MOTOR, PUMP, VALVE; its pointers lead into this object itself, so a copy would
// still point at the original's nodes.
struct Names {
  NameNode nodes[3] = {{"MOTOR", &nodes[1]}, {"PUMP", &nodes[2]}, {"VALVE", nullptr}};
  NameNode* head = &nodes[0];
};

// An absent argument yields the default d, so callers never index past the list.
std::string arg(const std::vector<std::string>& a, std::size_t i, const char* d = "") {
  return i < a.size() ? a[i] : std::string(d);
}

} // namespace

void installFakeServices(void* setServices) {
  if (!setServices) return;
  // Static, so the table outlives this call for the library that keeps it; its first field is the
  // table's own size.
  static ServiceFunctionTable t{sizeof(ServiceFunctionTable), zoom, createPicture, drawPicture, freePicture,
                                addBlock, extents, removeBlock, drop, drop};
  reinterpret_cast<SW13_SetObelServiceFctnsFn>(setServices)(&t);
}

bool callStockwin(const std::string& name, void* fn, std::uint32_t owner, const std::vector<std::string>& a,
                  std::string& bad) {
  // The number arguments, read whole before any call.
  long long n0 = 0;
  // Only these four exports take a number as their first argument, and it is parsed before any
  // dialog opens, so a bad number opens nothing.
  const bool numbered = name == "SW09_CallDesignOrDeleteMacroDlg" || name == "SW50_CallMBWithID" ||
                        name == "SW50_CallMBWithIDAndString" || name == "SW52_PrintSetup";
  // An absent first argument counts as "0", or "1" for SW52_PrintSetup.
  const std::string first = arg(a, 0, name == "SW52_PrintSetup" ? "1" : "0");
  // The SW50 message IDs are unsigned 32-bit, the other numbers int: "4294967295" passes for
  // SW50_CallMBWithID, "-1" does not.
  if (numbered && !(name.rfind("SW50", 0) == 0 ? wholeNumber(first, 0, UINT32_MAX, n0)
                                                : wholeNumber(first, INT_MIN, INT_MAX, n0))) {
    bad = "\"" + first + "\" is not a whole number of the argument's range";
    // True with bad set: the name was known, so the caller must not look elsewhere for it.
    return true;
  }
  Names names;
  // Both buffers start as the first two arguments, cut to 255 characters; dialogs that take names
  // edit them in place and the result is printed from them.
  char b1[256] = "", b2[256] = "";
  std::snprintf(b1, sizeof b1, "%s", arg(a, 0).c_str());
  std::snprintf(b2, sizeof b2, "%s", arg(a, 1).c_str());
  int r = 0;
  // A double result is printed with %g and returns at once, so no "result:" line follows.
  if (name == "SW00_GetDLLVersion") {
    std::printf("result: %g\n", reinterpret_cast<SW00_GetDLLVersionFn>(fn)());
    return true;
  } else if (name == "SW04_CallStartAuswahlDlg") {
    // Starts at 1; the printed value shows whether the dialog changed it.
    int flag = 1;
    r = reinterpret_cast<SW04_CallStartAuswahlDlgFn>(fn)(owner, &flag);
    std::printf("flag: %d\n", flag);
  } else if (name == "SW07_CallSelectMacroDlg") {
    r = reinterpret_cast<SW07_CallSelectMacroDlgFn>(fn)(owner, &names.head, b1);
    std::printf("name: %s\n", b1);
  } else if (name == "SW08_CallCopyMacroDlg" || name == "SW10_CallRenameMacroDlg") {
    r = reinterpret_cast<SW08_CallCopyMacroDlgFn>(fn)(owner, &names.head, b1, b2);
    std::printf("names: %s %s\n", b1, b2);
  } else if (name == "SW09_CallDesignOrDeleteMacroDlg") {
    // Argument 0 is the number here, so the name comes from argument 1.
    std::snprintf(b1, sizeof b1, "%s", arg(a, 1).c_str());
    r = reinterpret_cast<SW09_CallDesignOrDeleteMacroDlgFn>(fn)(owner, int(n0), &names.head, b1);
    std::printf("name: %s\n", b1);
  } else if (name == "SW20_CallWorkSheetSetupDlg") {
    WorkSheetSetup w{0, 1.0f, 0, 300};
    r = reinterpret_cast<SW20_CallWorkSheetSetupDlgFn>(fn)(owner, &w);
    std::printf("setup: format=%d zoom=%.1f cross=%d period=%d\n", w.format, double(w.zoom), w.crossText, w.refreshMs);
  } else if (name == "SW21_CallAboutDlg") {
    r = reinterpret_cast<SW21_CallAboutDlgFn>(fn)(owner);
  } else if (name == "SW30_CallInsertConnectorDlg") {
    // Only 7 characters of the connector name fit, for example "INPUT_12" becomes "INPUT_1";
    // anything but "Output" in argument 0 makes an input.
    std::snprintf(b2, 8, "%s", arg(a, 1, "IN1").c_str());
    ConnectorParams p{arg(a, 0, "Input") == "Output" ? "Output" : "Input", b2, 0, 0, 0, &names.head};
    r = reinterpret_cast<SW30_CallInsertConnectorDlgFn>(fn)(owner, &p);
    std::printf("name: %s\n", b2);
  } else if (name == "SW31_CallInsertTextDlg") {
    // 256 is the buffer's capacity (sizeof b1), 16 the starting font size.
    TextParams p{b1, 256, 16, 1.0f};
    r = reinterpret_cast<SW31_CallInsertTextDlgFn>(fn)(owner, &p);
    std::printf("text: %s size %d\n", b1, p.fontSize);
  } else if (name == "SW50_CallMBWithID") {
    r = reinterpret_cast<SW50_CallMBWithIDFn>(fn)(owner, unsigned(n0), 0);
  } else if (name == "SW50_CallMBWithIDAndString") {
    r = reinterpret_cast<SW50_CallMBWithIDAndStringFn>(fn)(owner, unsigned(n0), arg(a, 1).c_str(), 0);
  } else if (name == "SW01_CallMacroBmpDlg" || name == "SW03_CallMacroBGBmpDlg") {
    // ARG0: the bitmap directory.
    MacroBmpParams p{};
    // Held in a local string so that the directory pointer stays valid during the call.
    std::string dir = arg(a, 0, ".");
    p.directory = dir.c_str();
    r = reinterpret_cast<SW01_CallMacroBmpDlgFn>(fn)(owner, &p);
    std::printf("symbol: %s resize=%d background: %s\n", p.symbol, p.resize, p.background);
  } else if (name == "SW05_CallNewProjectDlg") {
    r = reinterpret_cast<SW05_CallNewProjectDlgFn>(fn)(owner, b1, int(sizeof b1));
    std::printf("project: %s\n", b1);
  } else if (name == "SW52_PrintSetup") {
    PrintSetupParams p{owner, int(n0)};
    // The printer value is printed unsigned in place of a "result:" line.
    std::printf("printer: %u\n", reinterpret_cast<SW52_PrintSetupFn>(fn)(&p));
    return true;
  } else if (name == "SW51_OpenMDLProject" || name == "SW51_SaveAsMDLProject" || name == "SW51_OpenLibrary") {
    // The same record type serves all three file dialogs; the chosen path comes back in b1.
    FileDlgParams p{owner, b1, sizeof b1};
    r = reinterpret_cast<SW51_OpenMDLProjectFn>(fn)(&p);
    std::printf("path: %s\n", b1);
  } else {
    // An unknown name prints nothing and leaves bad empty.
    return false;
  }
  std::printf("result: %d\n", r);
  return true;
}

} // namespace dlghost
