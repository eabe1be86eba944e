// The exports of a dialog library's language resource library over its
// table: compiled once into each such library, with DIALOGKIT_TABLE_NS naming
// the namespace whose englishTable() holds the texts, dialog texts and
// pictures (dialogkit_resource_library's TABLE_NAMESPACE).
#include "dialogkit/resources.h"

#include "platform/export.h"

#ifndef DIALOGKIT_TABLE_NS
#error "DIALOGKIT_TABLE_NS names the namespace of the library's englishTable()"
#endif

namespace DIALOGKIT_TABLE_NS {
const kit::ResourceTable& englishTable();
}

ZERLO_EXPORT int LoadResString(unsigned id, char* buf, int size) {
  return kit::tableLoadString(DIALOGKIT_TABLE_NS::englishTable(), id, buf, size);
}
ZERLO_EXPORT int LoadResDialogText(unsigned dialog, unsigned control, char* buf, int size) {
  return kit::tableLoadDialogText(DIALOGKIT_TABLE_NS::englishTable(), dialog, control, buf, size);
}
ZERLO_EXPORT int LoadResBitmap(unsigned id, unsigned char* buf, int size) {
  return kit::tableLoadBitmap(DIALOGKIT_TABLE_NS::englishTable(), id, buf, size);
}
