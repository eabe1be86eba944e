#pragma once
// The engine's services as the main program gives them to the editor's
// view: the display values redrawn, the view scrolled to the active step,
// the view rebuilt for a macro level entered (shell::ShellEngineServices
// does the same; the editor's tests install this one).
#include "editor/editor.h"
#include "engine/services.h"

#include <string>
#include <vector>

namespace editor_test {

class EditorViewServices : public engine::EngineServices {
public:
  std::vector<std::string> calls;
  void redrawLevelGates() override {
    calls.push_back("redraw");
    editor::ui_RedrawLevelGates();
  }
  void viewScrolled() override {
    calls.push_back("scrolled");
    editor::ui_ViewScrolled();
  }
  void rebuildView() override {
    calls.push_back("rebuild");
    editor::ui_RebuildView();
  }
};

// Installs the services for the life of the object.
class EditorViewServicesScope {
public:
  EditorViewServicesScope() : previous_(engine::setEngineServices(&services)) {}
  ~EditorViewServicesScope() { engine::setEngineServices(previous_); }
  EditorViewServices services;

private:
  engine::EngineServices* previous_;
};

} // namespace editor_test
