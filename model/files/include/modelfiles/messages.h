#pragma once
// The numbered messages of the project, library and state files that only
// the files raise. Like the shell's numbered messages (file error, version
// conflicts, ...) they go through model::shell(): in the program the dialog
// library shows them with the text of the message table; the files keep no
// texts of their own.
#include <string>

namespace modelfiles {

// Shows the numbered message (arg fills its "%s"); returns the button pressed.
int showMessage(int number, const std::string& arg = std::string(), unsigned style = 0);
// What a message about a file says below its text: the file as the user
// chose it and the reason ("<path>: <reason>").
std::string fileDetail(const std::string& path, const std::string& reason);
// The system's words for an error number, or fallback when there is none.
std::string reasonText(int error, const char* fallback);

} // namespace modelfiles
