#pragma once
// The diagnosis library's texts (built-in English, or its language resource
// library TRMD001_RES) and what its start found out about its surroundings.
#include "dialogkit/resources.h"

#include <functional>
#include <string>

namespace trmd {

enum : unsigned {
  kStrFirstTab = 102,
  kStrSecondTab = 103,
  kStrCcw = 104,               // the rotary switches' positions
  kStrOff = 105,
  kStrCw = 106,
  kStrCaption = 107,
  kStrNoConnection = 108,      // status line: no connection (no error counted)
  kStrConnected = 109,         // status line: connected
  kStrFirstInput = 110,        // "E1 :" .. "E16 :" (110..125), the lamps of both tabs
  kStrFirstMotorDisplay = 126, // "M1" .. "M8" (126..133), the terminal's motor displays
  kStrFirstDisplay = 134,      // "Display 1", "Display 2"
  kStrFirstParameter = 136,    // "Parameter EA" .. "Parameter ED" (136..139)
  kStrFirstKey = 140,          // "E17" .. "E21" (140..144), the keys
  kStrFirstSwitch = 145,       // "E22" .. "E26" (145..149), the switches
  kStrFirstMotor = 150,        // "M 1" .. "M 8" (150..157), the rotary switches of both tabs
  kStrStop = 158,
  kStrReset = 159,
  kStrEx = 160,
  kStrEy = 161,
  kStrOffline = 162,
  kStrFirstError = 163,        // status line for errors 1 to 10 (163..172)
  kStrSimulation = 174,
  kStrCheckInterface = 175,    // caption of the warning and of the help number box
  kStrHelpContext = 176,       // "Help context: %d"
  kStrResourcesMissing = 177,  // the warning when the language resources are missing
};

const kit::ResourceTable& englishTable();
kit::Resources& resources();

// Set by the library's start; tests set it directly.
struct Environment {
  bool resourcesMissing = false;  // the window warns when it opens
  bool showHelpNumber = false;    // F1 first shows the help context number
  std::string helpFile;           // "TRMD001DLG.HLP" beside the language help file ("" : none)
  // Whether the port of the interface settings has a driver library: the
  // settings library's GetKXIFSettings and GetKXIFPort, as the software PLC
  // reads them (unset without the settings library: no driver).
  std::function<bool()> portHasDriver;
};
Environment& environment();

// The help contexts of the two layouts.
constexpr unsigned kHelpTest = 1, kHelpTerminal = 100;

} // namespace trmd
