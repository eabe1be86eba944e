/*
 * Maps numeric text ids to the server's fixed English texts through one switch: fatal start-up
 * errors and command line usage in the 300s, state names from 600, error states from 620, switch
 * and file transfer states from 640 and help failures from 650. Texts 301, 303 and 307 hold a
 * printf-style %s placeholder.
 */
#include "onl32ns/server_core.h"

namespace onl32ns {

const char* serverText(int id) {
  switch (id) {
    case 300: return "Fatal Error !   Dynamic Link Library OBELTOOL.DLL can not be found or is too old.";
    case 301: return "Fatal Error !   Dynamic Link Library %s can not be found or is to old.";
    case 303: return "Fatal Error !   Dynamic Link Library %s can not be initialized.";
    case 307: return "Fatal Error !   There is no message konverter specified for target format %s.";
    case 311: return "Error !   Invalid command line format.\n\nUsage: ONL32NS.EXE /n<Name> /c<Configuration Path>";
    // Ids 600 and 625 give the same text, so only the id tells these two states apart.
    case 600: return "No connection";
    case 601: return "Online";
    case 602: return "Offline";
    case 603: return "Step";
    case 604: return "Stop";
    case 605: return "Reset";
    case 606: return "Load";
    case 607: return "Test";
    case 608: return "AKXI";
    case 609: return "CHECK";
    case 610: return "PARACHANGE";
    case 611: return "TERMINAL";
    case 620: return "No error";
    case 621: return "Realtimeerror";
    case 622: return "Communicationerror";
    case 623: return "Commanderror";
    case 624: return "Power failure";
    case 625: return "No connection";
    case 640: return "Off";
    case 641: return "On";
    case 642: return "Error> can not start file transfer";
    case 643: return "FTP> running ...";
    case 644: return "Error> Action is invalid ";
    case 645: return "Error> Can not start a second FTP";
    case 650: return "The help cannot be shown: no Zerlo program is running to show it in its help window.";
    case 651: return "The help cannot be shown: the Zerlo program that would show it does not answer.";
    case 652: return "The help cannot be shown: the name of its help file is too long.";
    // Unknown ids give an empty string, never null.
    default: return "";
  }
}

} // namespace onl32ns
