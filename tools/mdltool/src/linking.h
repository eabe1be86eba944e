#pragma once
// Block libraries linked for the interpreter as a command reads them, for the
// time of one command, with the libraries whose code could not be linked
// counted (such a library stands in with empty types).
#include "modelfiles/project.h"

namespace mdltool {

class CountedLinking {
public:
  CountedLinking();
  ~CountedLinking();
  CountedLinking(const CountedLinking&) = delete;
  CountedLinking& operator=(const CountedLinking&) = delete;
  // The libraries refused since this object was made.
  int failures() const;

private:
  modelfiles::ModuleLinker previous_;
  int before_;
};

} // namespace mdltool
