/*
 * Holds the diagnosis library's built-in English texts and two objects shared by the whole
 * process: the Resources that every text lookup goes through, built from this table on first use,
 * and the Environment that the library's start fills in.
 */
#include "texts.h"

namespace trmd {

namespace {
// Entries are looked up by number, and each range in the header is read as first id plus index;
// for example, error 3 in the status line reads entry 163 + 2 = 165.
const kit::StringEntry kStrings[] = {
    {kStrFirstTab, "Interface 1"},
    {kStrSecondTab, "Interface 2"},
    {kStrCcw, "ccw"},
    {kStrOff, "off"},
    {kStrCw, "cw"},
    {kStrCaption, "Check Interface"},
    {kStrNoConnection, "No connection to interface"},
    {kStrConnected, "Connection to interface o.k."},
    {110, "E1 :"}, {111, "E2 :"}, {112, "E3 :"}, {113, "E4 :"}, {114, "E5 :"}, {115, "E6 :"}, {116, "E7 :"},
    {117, "E8 :"}, {118, "E9 :"}, {119, "E10 :"}, {120, "E11 :"}, {121, "E12 :"}, {122, "E13 :"},
    {123, "E14 :"}, {124, "E15 :"}, {125, "E16 :"},
    {126, "M1"}, {127, "M2"}, {128, "M3"}, {129, "M4"}, {130, "M5"}, {131, "M6"}, {132, "M7"}, {133, "M8"},
    {134, "Display 1"}, {135, "Display 2"},
    {136, "Parameter EA"}, {137, "Parameter EB"}, {138, "Parameter EC"}, {139, "Parameter ED"},
    {140, "E17"}, {141, "E18"}, {142, "E19"}, {143, "E20"}, {144, "E21"},
    {145, "E22"}, {146, "E23"}, {147, "E24"}, {148, "E25"}, {149, "E26"},
    {150, "M 1"}, {151, "M 2"}, {152, "M 3"}, {153, "M 4"}, {154, "M 5"}, {155, "M 6"}, {156, "M 7"},
    {157, "M 8"},
    {kStrStop, "STOP"},
    {kStrReset, "RESET"},
    {kStrEx, "EX: "},
    {kStrEy, "EY: "},
    {kStrOffline, "OFFLINE"},
    {163, "Port not available"},
    {164, "No connection to interface"}, {165, "No connection to interface"}, {166, "No connection to interface"},
    {167, "No connection to interface"}, {168, "No connection to interface"}, {169, "No connection to interface"},
    {170, "No connection to interface"}, {171, "No connection to interface"}, {172, "No connection to interface"},
    {kStrSimulation, "Simulation mode"},
    {kStrCheckInterface, "Check interface"},
    {kStrHelpContext, "Help context: %d"},
    {kStrResourcesMissing,
     "The language resources of the interface check (TRMD001_RES) were not found.\n"
     "The window shows its English texts."},
};
// Only the string section is filled, and its count comes from the array's size, so a new entry is
// counted with no further change.
const kit::ResourceTable kTable{kStrings, sizeof kStrings / sizeof kStrings[0], nullptr, 0, nullptr, 0};
} // namespace

const kit::ResourceTable& englishTable() { return kTable; }

kit::Resources& resources() {
  // Built once, on the first call; the language resources loaded at the library's start go into
  // this same object.
  static kit::Resources r(kTable);
  return r;
}

Environment& environment() {
  static Environment e;
  return e;
}

} // namespace trmd
