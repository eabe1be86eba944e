#pragma once
// The invariants of the model as a checker: tests run it after every
// operation; debugging code may call it at any time.
#include "model/records.h"

#include <string>
#include <vector>

namespace model {

// The net invariants are off by default: the editor's own gestures are held
// to them by the editor walk (tests/editor/test_walk.cpp), which switches each
// on once the editor keeps it.
struct CheckOptions {
  bool wiresStraight = false;   // every wire orthogonal or diagonal
  // Every wire ends at its input pin (5 units out when the input is negated)
  // and, unless it is a branch, starts at its source's output pin (or 5 units
  // out on the pin's side, where a wire laid by hand starts).
  bool wiresAtPins = false;
  // Every branch starts on a wire of its BranchOf gate fed by the same output.
  bool branchesOnParents = false;
  // Every call has as many inputs and outputs as its subprogram has ports,
  // each of the port's signal type.
  bool callsMatchPorts = false;
};

// Returns the broken invariants (empty when the document is sound).
std::vector<std::string> model_CheckDocument(const DocumentRecord& doc, const CheckOptions& options = {});
// The same for one logic of the current document.
std::vector<std::string> model_CheckLogic(const LogicRecord& logic, const CheckOptions& options = {});

} // namespace model
