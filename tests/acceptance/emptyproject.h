// An empty project written through the model's own save, for the process
// tests that start Zerlo on a project of their own.
#pragma once

#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"
#include "modelfiles/project.h"

#include <filesystem>
#include <functional>

namespace zerlotest {

// A project made by `build` on a fresh document (its first logic the main
// one), saved at `path`; false when build fails or it cannot be saved.
inline bool writeProject(const std::filesystem::path& path,
                         const std::function<bool(model::DocumentRecord& doc)>& build) {
  model::FakeShell shell;
  model::setShell(&shell);
  model::mm_UnitInit();
  model::doc_StartUp();
  model::DocumentRecord* doc = model::doc_New();
  model::CurrentDocument = doc;
  bool ok = build(*doc);
  if (ok) {
    std::filesystem::create_directories(path.parent_path());
    ok = modelfiles::mdl_SaveProjectAs(path.string()) == 1;
  }
  model::CurrentDocument = nullptr;
  modelfiles::mdl_FreeDocument(doc);
  modelfiles::mdl_FreeDocumentCode(model::TemplateDocument);
  model::doc_ShutDown();
  model::setShell(nullptr);
  return ok;
}

// A main logic without gates, saved at `path`; false when it cannot be saved.
inline bool writeEmptyProject(const std::filesystem::path& path) {
  return writeProject(path, [](model::DocumentRecord& doc) {
    model::LogicRecord* logic = model::ge_NewLogic("$MAIN");
    if (logic) model::EditLogic(doc) = logic;
    return logic != nullptr;
  });
}

} // namespace zerlotest
