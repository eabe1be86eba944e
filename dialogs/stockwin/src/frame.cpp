// Start and end of the standard dialogs library, its resources, its messages
// by number and the service table.
#include "frame.h"

#include "core.h"
#include "texts.h"

#include "dialogkit/boxes.h"
#include "platform/export.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include "stockwin/stockwin.h"
#include "toolbind/toolbind.h"

#include <QLabel>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace sw {

// Built once from englishTable() on first use. ZerloModuleInit loads a language into it and
// ZerloModuleExit unloads it.
kit::Resources& resources() {
  static kit::Resources r(englishTable());
  return r;
}

std::string text(unsigned id) { return resources().text(id); }

// A dialog without a text for the control gives "".
std::string dialogText(unsigned dialog, unsigned control) {
  return resources().dialogText(dialog, control).value_or("");
}

// Placeholders are filled only when arguments are given.
int message(unsigned id, unsigned flags, const std::vector<kit::FormatArg>& args) {
  return kit::boxById(resources(), id, kCaption, flags, !args.empty(), args);
}

namespace {
const kit::HelpTexts kHelpTexts{kHelpContext, kHelpKeyword, kCaption};

// The help file path and the show-number setting are read from the tool binding on every request.
void help(unsigned context, const std::string& keyword) {
  auto& tb = toolbind::moduleBinding();
  std::string file;
  tb.getHelpFilePath(file);
  kit::requestHelp(resources(), kHelpTexts, tb.getShowHelpNumber() != 0, file, context, keyword);
}

const std::vector<std::string>& bindingNames() {
  static const std::vector<std::string> names = {
      "GetDLLVersion", "AppendMsgLine", "AppendMsgFile", "EmptyMsgWnd", "CloseMsgWnd", "SetBINPath", "GetBINPath",
      "GetLIBRARYPaths", "GetPROJECTPath", "GetShowHelpNumber", "GetObelLanguage", "SetObelLanguage",
      "GetObelLanguagePath", "GetLanguageTEMPLATEPath", "GetPathToInterfaceIni", "GetPathToLanguageHelpFile",
      "DeleteMStrBuf"};
  return names;
}
} // namespace

void helpByContext(unsigned context) { help(context, {}); }
void helpByKeyword(const std::string& keyword) { help(0, keyword); }

// Looks for help beside the module containing this function, with its extension replaced by HLP;
// false when that module's file is unknown.
bool applicationHelp(unsigned context) {
  std::string self = kit::moduleFile(reinterpret_cast<const void*>(&applicationHelp));
  if (self.empty()) return false;
  plat::ui::HelpRequest r;
  r.file = plat::path::withExtension(self, "HLP");
  r.context = context;
  return plat::ui::help(r);
}

// The buddy lets the label's mnemonic move focus to field.
QLabel* SwDialog::labelFor(unsigned control, QWidget* field) {
  auto* l = new QLabel(q(dialogText(id_, control)), this);
  l->setBuddy(field);
  return l;
}

// Control 0 of the dialog's resource is its caption; without one the title stays unset.
SwDialog::SwDialog(QWidget* parent, unsigned resourceId) : kit::Dialog(parent), id_(resourceId) {
  auto caption = resources().dialogText(resourceId, 0);
  if (caption) setWindowTitle(QString::fromStdString(*caption));
}

// F1 is consumed here; a keyword, when set, wins over the context number.
void SwDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    if (!keyword_.empty()) helpByKeyword(keyword_);
    else helpByContext(help_);
    return;
  }
  kit::Dialog::keyPressEvent(e);
}

// atCursor_ is cleared first, so the dialog is placed at the cursor only on its first show.
void SwDialog::showEvent(QShowEvent* e) {
  kit::Dialog::showEvent(e);
  if (atCursor_) {
    atCursor_ = false;
    kit::placeAtCursor(this);
  }
}

int run(unsigned owner, unsigned resourceId, const kit::DialogFactory& make) {
  return kit::runModal(owner, make, {kLibrary, int(resourceId)});
}

} // namespace sw

using namespace sw;

// ---- start and end ----
ZERLO_EXPORT int ZerloModuleInit() {
  // Binding tries the host program's folder, then this library's, unbinding after each failure;
  // both failing returns 0. A missing or unloadable language shows an English warning: Cancel
  // unbinds and returns 0, while OK goes on with the English texts.
  auto& tb = toolbind::moduleBinding();
  toolbind::BindOptions o;
  o.names = bindingNames();
  // ObelTool lies beside the host program; a host elsewhere (a test, a tool)
  // finds it beside this library.
  o.anchor = toolbind::Anchor::HostProgram;
  if (tb.bind(o) != toolbind::BindStatus::Bound) {
    tb.unbind();
    o.anchor = toolbind::Anchor::ThisModule;
    if (tb.bind(o) != toolbind::BindStatus::Bound) {
      tb.unbind();
      return 0;
    }
  }
  std::string name;
  bool loaded = tb.resourceDllName(name) != 0 && !name.empty() && resources().loadLanguage(name);
  if (!loaded) {
    int a = plat::ui::messageBox(englishTable().string(kNoLanguage), "stockwin",
                                 plat::ui::MB_OKCANCEL | plat::ui::MB_ICONEXCLAMATION | plat::ui::MB_TOPMOST);
    if (a != plat::ui::IDOK) {
      tb.unbind();
      return 0;
    }
  }
  services().reset();
  return 1;
}

ZERLO_EXPORT void ZerloModuleExit() {
  // Open dialogs are ended before the services, texts and binding they may still use are dropped.
  kit::endOpenDialogs();
  services().reset();
  resources().unloadLanguage();
  toolbind::moduleBinding().unbind();
}

ZERLO_EXPORT double SW00_GetDLLVersion() { return 1.0; }

ZERLO_EXPORT void SW13_SetObelServiceFctns(const ServiceFunctionTable* table) { services().set(table); }

// ---- messages by number ----
namespace {
// Every numbered message box is raised to the foreground.
int numbered(unsigned number, unsigned flags, bool format, const std::vector<kit::FormatArg>& args) {
  return kit::boxById(resources(), number, kCaption, flags | plat::ui::MB_SETFOREGROUND, format, args);
}
const char* orEmpty(const char* s) { return s ? s : ""; }
} // namespace

ZERLO_EXPORT int SW50_CallMBWithID(SwWindow, unsigned number, unsigned flags) {
  return numbered(number, flags, false, {});
}
ZERLO_EXPORT int SW50_CallMBWithIDAndString(SwWindow, unsigned number, const char* text, unsigned flags) {
  // A message without any placeholder ("File error!") shows the text on a
  // line of its own below (the file and the reason of a file message).
  const std::string t = orEmpty(text);
  const auto tmpl = resources().string(number);
  // Only a known template without '%' and a non-empty text take this path. A null or empty text is
  // formatted as one empty argument.
  if (tmpl && !t.empty() && tmpl->find('%') == std::string::npos)
    return plat::ui::messageBox(*tmpl + "\n" + t, resources().text(kCaption), flags | plat::ui::MB_SETFOREGROUND);
  return numbered(number, flags, true, {t});
}
ZERLO_EXPORT int SW50_CallMBWithIDAnd3Strings(SwWindow, unsigned number, const char* t1, const char* t2,
                                              const char* t3, unsigned flags) {
  return numbered(number, flags, true, {orEmpty(t1), orEmpty(t2), orEmpty(t3)});
}
ZERLO_EXPORT int SW50_CallMBWithIDAndUINT(SwWindow, unsigned number, unsigned value, unsigned flags) {
  return numbered(number, flags, true, {value});
}

namespace sw {
// The variant of the block picture window and the toolbox buttons (two strings).
QPushButton* okCancel(QDialog* d, QBoxLayout* lay, QHBoxLayout* row) {
  // Without a row, a new one is added whose leading stretch pushes the buttons right. Only Cancel
  // is wired; the caller connects the returned default OK button.
  if (!row) {
    row = new QHBoxLayout;
    row->addStretch();
    lay->addLayout(row);
  }
  // A dialog that is not an SwDialog looks up dialog 0, which ends up with the common texts unless
  // that resource defines its own.
  auto* own = dynamic_cast<SwDialog*>(d);
  unsigned dialog = own ? own->resourceId() : 0;
  auto* ok = new QPushButton(q(buttonText(dialog, 1)), d);
  ok->setObjectName("c1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(q(buttonText(dialog, 2)), d);
  cancel->setObjectName("c2");
  row->addWidget(ok);
  row->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->reject(); });
  return ok;
}

// Any control other than 1 falls back to the Cancel text.
std::string buttonText(unsigned dialog, unsigned control) {
  if (auto own = resources().dialogText(dialog, control)) return *own;
  return text(control == 1 ? kOkText : kCancelText);
}

// The object must be a QDialog, as it is deleted through that type.
void destroyWindowObject(void* object) { delete static_cast<QDialog*>(object); }

int messageTwoStrings(unsigned number, const char* t1, const char* t2, unsigned flags) {
  return numbered(number, flags, true, {orEmpty(t1), orEmpty(t2)});
}
} // namespace sw
