#pragma once
// Documents: creation with their defaults, the main module, and release of a
// whole document with everything it owns.
#include "model/records.h"

#include <cstddef>
#include <string>

namespace model {

// Allocates a document with the defaults (no module, no logic, InitialValue 0,
// default step settings). Null when memory fails.
DocumentRecord* doc_New();
// Releases the document with its modules, logics, gates, wires and instances.
void doc_Free(DocumentRecord*& doc);
// Start-up: allocates the TemplateDocument and the PasteDocument and makes the
// template current. doc_ShutDown frees every document the pointers hold.
bool doc_StartUp();
void doc_ShutDown();

// The document's first (own) module; created (name empty, flags 4) when missing.
ProjectModule* doc_MainModule(DocumentRecord& doc, bool create = true);
// Appends a new module of the given name and flags.
ProjectModule* doc_AddModule(DocumentRecord& doc, const char* name, std::uint16_t flags);
// The document's module of that name (names compared up to 12 characters or
// the first blank, upper-cased), or null; null for a null document or name.
ProjectModule* doc_ModuleNamed(const DocumentRecord* doc, const char* name);

// The name of a logic: all of its up to 16 characters (never cut at 15).
std::string logicName(const LogicRecord* logic);

// Releases what a compiled gate type owns beyond its record and pin tables
// (its code procedures, variable table, parameter fields). The project-file
// layer that reads block libraries installs it; module deletion and document
// release call it for every type before the type record goes. Null: nothing.
using TypeCodeReleaser = void (*)(GateTypeRecord* type);
TypeCodeReleaser doc_SetTypeCodeReleaser(TypeCodeReleaser releaser);

// Told about extra values just before they are freed or left by the
// instances that used them (a gate or an instance going away, a new extra
// count, the parameter sharing switched): what is kept for that storage
// elsewhere (the open files of record gates and of compiled types) is let go
// then. Up to eight releasers; adding one twice keeps one.
using ExtraReleaser = void (*)(double* extra, std::size_t count);
void doc_AddExtraReleaser(ExtraReleaser releaser);
void doc_ReleaseExtra(double* extra, std::size_t count);

// The default step settings copied into every new logic.
StepBlock defaultStepBlock();

} // namespace model
