#pragma once
// The numbered messages of the project, library and state files that only
// the files raise. They are shown through the platform's UI sink (message
// boxes of the shell; scripted in tests); the shell's numbered messages
// (file error, version conflicts, ...) go through model::shell().
#include <string>

namespace modelfiles {

// The text of a numbered message ("" for a number this unit does not raise).
const char* messageText(int number);
// Shows the message (arg replaces "%s"); returns the button pressed.
int showMessage(int number, const std::string& arg = std::string(), unsigned style = 0);
// What a message about a file says below its text: the file as the user
// chose it and the reason ("<path>: <reason>").
std::string fileDetail(const std::string& path, const std::string& reason);
// The system's words for an error number, or fallback when there is none.
std::string reasonText(int error, const char* fallback);

} // namespace modelfiles
