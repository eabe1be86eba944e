#pragma once
// The numbered messages of the project, library and state files and of the
// operand table that have no wrapper of their own in the shell's services:
// like every numbered message they go through model::shell() to the
// standard dialogs library, which holds their texts.
#include <string>

namespace modelfiles {

// Shows the numbered message (arg replaces "%s"); returns the button pressed.
int showMessage(int number, const std::string& arg = std::string(), unsigned style = 0);
// What a message about a file says below its text: the file as the user
// chose it and the reason ("<path>: <reason>").
std::string fileDetail(const std::string& path, const std::string& reason);
// The system's words for an error number, or fallback when there is none.
std::string reasonText(int error, const char* fallback);

} // namespace modelfiles
