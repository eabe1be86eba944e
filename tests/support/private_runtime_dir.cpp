// Linked into every test program: registers the private endpoint directory
// (see the header) before any test runs. The reference keeps the
// registration in this object whatever the compiler makes of an unused
// inline variable.
#include "private_runtime_dir.h"

namespace zerlotest {
PrivateRuntimeDir* privateRuntimeDirOfEveryTest() { return privateRuntimeDir; }
}
