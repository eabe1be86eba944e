#pragma once
// The open dialog of the file selector as Qt's non-native file dialog.
#include "shell/fileselect.h"
#include <memory>

class QFileDialog;
class QWidget;

namespace shell {

// The dialog for a request: title "File", the filter "[mask] (mask)", the
// file field and the initial directory.
std::unique_ptr<QFileDialog> makeOpenDialog(const OpenDialogRequest& request, QWidget* owner);
// Installs it as the selector's dialog (owner: the frame widget, or none).
void installQtOpenDialog(QWidget* owner = nullptr);
// F1 in a dialog of the toolkit, which has no help of its own (the file
// dialogs of the selectors and of the standard dialogs library's project and
// library dialogs, the print dialog of the printer set-up and the dialogs it
// opens, the text input) opens the help of the current context, which the
// command that opened it set (the print set-up: 48).
void installDialogHelpKey();

} // namespace shell
