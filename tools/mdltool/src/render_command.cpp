// mdltool render FILE OUT.png [ZOOM]: draws the main logic's worksheet of a
// project through the same drawing code as the worksheet windows: pictures
// from the project's "BITMAP" folder, compiled gates' faces run by the
// interpreter (when the program has it).
#include "commands.h"

#include "display/gdi.h"
#include "display/render.h"
#include "model/document.h"
#include "model/records.h"
#include "platform/paths.h"
#if MDLTOOL_WITH_ENGINE
#include "engine/stepcmd.h"
#include "engine/vm.h"
#include "linking.h"
#endif

#include <QBuffer>
#include <QGuiApplication>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace mdltool {
namespace {

int cmdRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  float zoom = 1.0f;
  if (args.size() > 2) {
    char* end = nullptr;
    zoom = std::strtof(args[2].c_str(), &end);
    if (end == args[2].c_str() || *end || !(zoom > 0)) {
      err << "mdltool: bad zoom " << args[2] << "\n";
      return 2;
    }
    // The drawing layer takes zooms within its own bounds only: one outside
    // them is refused rather than drawn at another.
    disp::gdi_SetZoom(&zoom);
    if (disp::gdi_GetZoom() != zoom) {
      err << "mdltool: zoom " << args[2] << " lies outside what the sheet is drawn at (the nearest is "
          << disp::gdi_GetZoom() << ")\n";
      return 2;
    }
  }
  ToolDocument td;
#if MDLTOOL_WITH_ENGINE
  // Block libraries are linked for the interpreter, which draws their faces;
  // with a library whose code cannot be linked the compiled gates are drawn
  // without them.
  bool linked = false, loaded = false;
  {
    std::ostringstream why;
    const CountedLinking linking;
    loaded = loadAny(args[0], why);
    linked = loaded && linking.failures() == 0;
    // A file that does not load is said once; one that failed for its block
    // code is read again without linking it.
    if (!loaded && linking.failures() == 0) {
      err << why.str();
      engine::vm_ForgetDocument(td.doc);
      return 1;
    }
  }
  if (!loaded) {
    engine::vm_ForgetDocument(td.doc);
    if (!loadAny(args[0], err)) return 1;
  }
  if (!linked) err << "mdltool: block code not linked; compiled gates are drawn without their faces\n";
#else
  if (!loadAny(args[0], err)) return 1;
#endif
  disp::DrawView view;
  view.bitmapDir = plat::path::join(plat::path::dirName(args[0]), "BITMAP");
#if MDLTOOL_WITH_ENGINE
  struct Forget {
    model::DocumentRecord* doc;
    ~Forget() { engine::vm_ForgetDocument(doc); }
  } forget{td.doc};
  std::string why;
  if (linked && !engine::linkDocument(*td.doc, &why)) err << "mdltool: " << why << "\n";
  if (linked) view.runModuleCode = [](model::GateRecord* g, model::GateInstance* inst, int which) {
    const disp::DrawView& v = disp::currentView();
    return engine::drawGateFace(g, inst, which, v.scrollX, v.scrollY);
  };
#endif
  model::LogicRecord* level = model::EditLogic(*td.doc);
  if (!level) level = model::firstLogicOf(model::doc_MainModule(*td.doc, false));
  if (!level) {
    err << "mdltool: " << args[0] << " has no worksheet\n";
    return 1;
  }
  // Fonts need a GUI application; without a display it draws offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "mdltool";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QImage img = disp::renderSheet(level, zoom, view);
  // Through a temporary file renamed into place: a FIFO, a device or a
  // folder at the name is refused, never replaced.
  QByteArray png;
  QBuffer buffer(&png);
  std::string writeError = "the picture could not be made";
  if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG") ||
      !plat::path::writeFileAtomic(args[1], std::string_view(png.constData(), std::size_t(png.size())), &writeError)) {
    err << "mdltool: " << args[1] << " could not be written: " << writeError << "\n";
    return 1;
  }
  out << "rendered " << level->Name << " at zoom " << zoom << " to " << args[1] << "\n";
  return 0;
}

struct Registrar {
  Registrar() {
    addCommand({"render", "FILE OUT.png [ZOOM]", "draw the main logic's worksheet of a project into a PNG image", 2, 3,
                cmdRender});
  }
} registrar;

} // namespace
} // namespace mdltool
