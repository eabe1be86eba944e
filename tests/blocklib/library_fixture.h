/*
 * A gtest fixture that installs recording and fake engine, shell and editor services and the VM's
 * code linker, then resets memory, the VM and the operand tables. It builds a fresh current
 * document holding a main module and a loaded compiled EXTERNAL module, attached to the VM. Tests
 * parse the installed library bytes with read and look up gate types with type. TearDown undoes
 * SetUp in reverse order, restoring the previous services.
 */
#pragma once
// The standard block library as the program installs it (the build's library
// directory), read by the project-file layer with the interpreter's linker
// into a document that already holds the extern library.
#include "engine/services.h"
#include "modelfiles/operands.h"
#include "engine/vm.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"
#include "modelfiles/compiled.h"
#include "modelfiles/project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace blocklibtest {

inline std::vector<std::uint8_t> installedLibrary() {
  std::ifstream in(std::string(ZERLO_LIB_DIR) + "/ZRLFB02.MCO", std::ios::binary);
  // A missing file leaves the stream failed and the vector empty, which the size check at the end
  // of SetUp reports.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class LibraryDocument : public testing::Test {
protected:
  engine::RecordingEngineServices services;
  model::FakeShell shell;
  model::FakeEditor editor;
  model::DocumentRecord* doc = nullptr;
  std::vector<std::uint8_t> bytes = installedLibrary();

  void SetUp() override {
    prevServices_ = engine::setEngineServices(&services);
    prevShell_ = model::setShell(&shell);
    prevEditor_ = model::setEditor(&editor);
    prevLinker_ = modelfiles::setModuleLinker(engine::vm_LinkCode);
    model::mm_UnitInit();
    engine::vm().reset();
    modelfiles::va_ClearAll();
    doc = model::doc_New();
    model::CurrentDocument = doc;
    model::KeepInstances = 1;
    model::AttachPlacement = 1;
    model::doc_MainModule(*doc);
    model::ProjectModule* ext = model::doc_AddModule(*doc, "EXTERNAL", model::kModuleCompiled);
    ext->Loaded = 1;
    engine::vm().attachDocument(doc);
    // This is checked last, so the document and services already exist when a fatal failure skips
    // the test body.
    ASSERT_GT(bytes.size(), 100u) << "ZRLFB02.MCO is not in " << ZERLO_LIB_DIR;
  }
  void TearDown() override {
    // The VM drops the document before it is freed, so it holds no dangling pointer.
    engine::vm_ForgetDocument(doc);
    engine::vm().reset();
    model::CurrentDocument = nullptr;
    modelfiles::mdl_FreeDocument(doc);
    modelfiles::setModuleLinker(prevLinker_);
    model::setEditor(prevEditor_);
    model::setShell(prevShell_);
    engine::setEngineServices(prevServices_);
  }

  // Reads bytes into the slot (null: a new module); true when the read left
  // no failure flag.
  bool read(model::ProjectModule*& slot, const std::vector<std::uint8_t>& b) {
    modelfiles::LoadStatus.clear();
    // LoadStatus is cleared first so earlier messages don't carry over. The reader returns nonzero
    // on failure, hence the negation.
    return !modelfiles::mdl_ReadCompiledModule(slot, b.data(), b.size());
  }
  static model::GateTypeRecord* type(model::ProjectModule* m, const char* name) {
    for (model::GateTypeRecord* t = model::firstTypeOf(m); t; t = t->Next)
      if (std::strncmp(t->Name, name, 16) == 0) return t;
    return nullptr;
  }

private:
  engine::EngineServices* prevServices_ = nullptr;
  model::ShellServices* prevShell_ = nullptr;
  model::EditorServices* prevEditor_ = nullptr;
  modelfiles::ModuleLinker prevLinker_ = nullptr;
};

} // namespace blocklibtest
