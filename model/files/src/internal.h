#pragma once
// Shared between the readers and writers of this library.
#include "model/records.h"
#include "modelfiles/bytes.h"
#include "modelfiles/recordio.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace modelfiles::detail {

// A value tree as found in a file: where its records start in the file's
// bytes, which outlive it. Parsing checks the whole tree (every length
// against the bytes there, the nesting depth); applying decodes the records
// again from the bytes, without a copy of them in between.
struct ValueTree {
  const std::uint8_t* begin = nullptr;
  bool withBlocks = false;
};
constexpr std::uint32_t kNestedTree = 0xFFFFFFFFu;
constexpr int kMaxTreeDepth = 64;

// Parses one value tree; false when the bytes do not form one.
bool parseValueTree(ByteReader& r, bool withBlocks, ValueTree& tree, int depth = 0);
// Writes the tree of a gate list paired with its instance list.
void writeValueTree(ByteWriter& w, const model::GateRecord* gates, const model::GateInstance* instances,
                    int depth = 0);
// The same for the n gates of a logic in an array, beside[i] the i-th record
// of its instance list (null past its end), instances the list.
void writeValueTree(ByteWriter& w, const model::GateRecord* const* gates, const model::GateInstance* const* beside,
                    std::size_t n, const model::GateInstance* instances);
// Fills existing instances from a tree. loading: the rules of a project load
// (mismatching arrays keep their fresh values); else the rules of a state
// file (a shorter input array fills the start). False when the tree does not
// fit the logic (a nested tree on a gate that is no call).
bool applyValueTree(const ValueTree& tree, model::GateRecord* gates, model::GateInstance* instances, bool loading,
                    int depth = 0);
// The same for a logic's gates and their instances in parallel arrays.
bool applyValueTree(const ValueTree& tree, const std::vector<model::GateRecord*>& gates,
                    const std::vector<model::GateInstance*>& instances, bool loading);

// Records parsed from a project file before they go into the document.
struct StagedGate {
  model::GateRecord* gate = nullptr;
  GateLinks links;
  std::size_t firstPin = 0;             // its inputs' links in the logic's pins
};
struct StagedLogic {
  model::LogicRecord* logic = nullptr;  // owned until committed
  LogicLinks links;
  bool full = false;                    // with port tables and gates
  std::vector<StagedGate> gates;        // sub links of calls and compiled gates
  std::vector<PinLinks> pins;           // the input links of every gate, in gate order
  std::vector<std::size_t> refs;        // the gates (indices) of calls and compiled gates
  std::uint64_t instanceBytes = 0;      // what the instances of the gates take, calls' children aside
};
struct StagedModule {
  model::ProjectModule header{};        // name, flags, aux word, sizes, loaded
  ModuleLinks links;
  bool compiled = false;
  const std::uint8_t* variables = nullptr;
  std::vector<StagedLogic> logics;
  std::vector<model::GateTypeRecord*> types;   // owned until committed
};
struct StagedFile {
  std::uint32_t version = 0;
  std::vector<StagedModule> modules;
  std::vector<ValueTree> trees;
  ~StagedFile();
};
// Parses a whole project stream; on failure sets the file-error or
// out-of-memory flag of LoadStatus and returns false.
bool parseProject(ByteReader& r, StagedFile& out);

// mdl_ReadProject, noting in unreferencing (when given) the logics it read
// in full that hold no call and no compiled gate.
bool readProject(const std::uint8_t* data, std::size_t size, bool openProject,
                 std::unordered_set<const model::LogicRecord*>* unreferencing);

// The library logics the reads of one load took in full from their files
// without any gate (a library's empty main sheet): no placeholders left
// unfilled, so the load drops them without a version conflict. The load
// empties it before and after.
std::unordered_set<const model::LogicRecord*>& emptyLibraryLogics();

// The subprogram name of the library being loaded that another module of
// the project already uses ("" when none): the load tells it with its
// name conflict. The load empties it before it reads.
std::string& clashingLogicName();
// The sheet of a library being loaded whose name a sheet with blocks already
// has in the same module (the load is refused as not loaded); empty else.
std::string& occupiedSheetName();

// The library module that the library being loaded is to replace (null when
// none): its subprograms share their names with the new one's by design.
model::ProjectModule*& libraryBeingReplaced();

// Encodes a document as a project file into w, which hands its bytes to its
// sink as they come when it has one (mdl_EncodeProject keeps them all).
void encodeProject(const model::DocumentRecord& doc, ByteWriter& w);

// Releases records that are not (or no longer) part of a document.
void freeGate(model::GateRecord*& g);
void freeLogic(model::LogicRecord*& l);   // with its gates, instances and ports
void freeType(model::GateTypeRecord*& t); // with its code and tables
void freeModule(model::ProjectModule*& m);

// Copies a zero-terminated or full-width field, upper-cased where asked.
void upperName(char* s, std::size_t n);
std::string fieldText(const char* s, std::size_t n);

// Registers the byte size of a type's variable table.
void setVariableTableSize(const model::GateTypeRecord* t, std::size_t n);

} // namespace modelfiles::detail
