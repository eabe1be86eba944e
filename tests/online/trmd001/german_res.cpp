// A test language for the diagnosis window: a few German texts.
#include "platform/export.h"
#include "dialogkit/resources.h"

namespace {
// Ids with German texts; any other id falls back to English.
const kit::StringEntry kStrings[] = {{104, "links"},          {105, "aus"},
                                     {106, "rechts"},         {108, "Keine Verbindung zur Schnittstelle"},
                                     {110, "Eingang 1 :"},    {150, "Motor 1"},
                                     {163, "Port fehlt"},     {174, "Simulation"}};
// The string count comes from the array's size; the other two parts of the table are empty.
const kit::ResourceTable kTable{kStrings, sizeof kStrings / sizeof kStrings[0], nullptr, 0, nullptr, 0};
} // namespace

// Exported lookup by id into the caller's buffer of the given size.
ZERLO_EXPORT int LoadResString(unsigned id, char* buf, int size) { return kit::tableLoadString(kTable, id, buf, size); }
