// The printer set-up: Qt's own print dialog (so tests drive it; printing to
// PDF stays offered, on many machines the only printer).
#include "frame.h"
#include "texts.h"

#include "platform/export.h"
#include "platform/handles.h"
#include "stockwin/stockwin.h"

#include "platform/paths.h"
#include "platform/uisink.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace sw {
namespace {
constexpr unsigned kDlgPrintSetup = 1003;  // the observer's id of the print dialog
constexpr unsigned kDestinationNotOpened = 50012;

// Why an output file cannot take a printout, or "" when it can (it does not
// exist yet, or it is a regular file). A pipe, a device or a folder is
// refused before anything opens it: opening a pipe for writing waits for a
// reader that never comes.
std::string outputFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  return plat::path::notRegularFileReason(path);
}

// Has the print dialog check its output file before Qt's own checks, which
// open it: a file that cannot take the printout is told with its reason and
// the dialog stays open for another name. The Print button's signal goes to
// the check first, then on to the dialog's own handling.
void checkOutputFileFirst(QPrintDialog* d) {
  auto* buttons = d->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
  if (!buttons) return;
  QObject::disconnect(buttons, SIGNAL(accepted()), d, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, [d] {
    auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (file && file->isEnabled() && !file->text().trimmed().isEmpty()) {
      const std::string path = file->text().trimmed().toStdString();
      const std::string problem = outputFileProblem(path);
      if (!problem.empty()) {
        plat::ui::messageBox(text(kDestinationNotOpened) + "\n" + path + ": " + problem, text(kCaption),
                             plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
        file->setFocus();
        return;
      }
    }
    // Qt's own checks of the fields, then its accept.
    if (!QMetaObject::invokeMethod(d, "_q_checkFields")) d->accept();
  });
}
} // namespace
} // namespace sw

using namespace sw;

ZERLO_EXPORT uint32_t SW52_PrintSetup(PrintSetupParams* p) {
  if (!p) return 0;
  auto printer = std::make_shared<std::unique_ptr<QPrinter>>();
  int lastPage = p->lastPage & 0xFFFF;
  int r = run(p->owner, kDlgPrintSetup, [printer, lastPage](QWidget* parent) -> QDialog* {
    *printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto* d = new QPrintDialog(printer->get(), parent);
    checkOutputFileFirst(d);
    d->setOption(QAbstractPrintDialog::PrintPageRange, false);
    d->setOption(QAbstractPrintDialog::PrintSelection, false);
    d->setOption(QAbstractPrintDialog::PrintToFile, true);
    d->setMinMax(1, std::max(1, lastPage));
    d->setFromTo(1, std::max(1, lastPage));
    // Every page is printed: no page range is offered (setting the pages
    // above offers one again, so it is switched off after them).
    d->setOption(QAbstractPrintDialog::PrintPageRange, false);
    return d;
  });
  if (r != QDialog::Accepted || !*printer) return 0;
  if (!(*printer)->isValid()) {
    message(kPrintFailed);
    return 0;
  }
  QPrinter* taken = printer->release();
  return plat::handles::allocate(taken, SW_PRINTER_HANDLE_KIND);
}
