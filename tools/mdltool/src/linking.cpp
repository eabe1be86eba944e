/*
 * Counts block libraries whose code the interpreter's linker refuses: CountedLinking installs a
 * counting wrapper around it for its lifetime, restores the previous linker afterwards, and
 * reports refusals since construction.
 */
#include "linking.h"

#include "engine/vm.h"

namespace mdltool {

namespace {

int gLinkFailures = 0;

bool countingLinker(model::ProjectModule* m, const std::uint8_t* link, std::size_t n,
                    model::ProjectModule* const* refs, int count) {
  const bool ok = engine::vm_LinkCode(m, link, n, refs, count);
  if (!ok) ++gLinkFailures;
  return ok;
}

} // namespace

// before_ snapshots the shared counter, so successive objects each report only their own refusals.
CountedLinking::CountedLinking() : previous_(modelfiles::setModuleLinker(countingLinker)), before_(gLinkFailures) {}

CountedLinking::~CountedLinking() { modelfiles::setModuleLinker(previous_); }

int CountedLinking::failures() const { return gLinkFailures - before_; }

} // namespace mdltool
