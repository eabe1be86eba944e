#pragma once
// The program's read-only text window: a text file (a parameter list) shown
// as it is, in a window of the frame, one window per file.
#include <string>

class QWidget;

namespace shell {

// Shows the file; false (nothing shown, why says the reason for a user) when
// it is no plain file (a folder, a pipe, a device: never waited on), cannot be
// read or is larger than the viewer takes (kTextViewerMaxBytes). A file shown
// already is read again and its window comes to the top.
inline constexpr long long kTextViewerMaxBytes = 16ll << 20;
bool txt_ShowFile(const std::string& path, std::string* why = nullptr);
// The window that shows the file, or null.
QWidget* txt_WindowOf(const std::string& path);

} // namespace shell
