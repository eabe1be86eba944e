// The status line the editor writes: the program's version title, then the
// shown document's title; empty after the version title while the whole
// sheet is shifted.
#include "fixture.h"

#include "display/viewport.h"
#include "editor/titles.h"
#include "recorder/trend.h"

namespace editor_test {
namespace {

using namespace editor;

class StatusLine : public EditorFixture {};

TEST_F(StatusLine, VersionTitleThenTheDocumentsTitle) {
  rec::rs_UnitInitTitle();
  ASSERT_FALSE(rec::rs_Title().empty());
  showLogic("PUMP");
  model::TemplateDocument->EditView = 1;
  host.language[1007] = "Edit: ";
  WorksheetWindowData* w = sheet();
  de_RefreshAllLevels(w);
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title() + "Edit: PUMP");
  de_ShowDocTitle(true);
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title());
  // Cut to 73 characters, whatever the title.
  std::snprintf(model::TemplateDocument->Title, sizeof model::TemplateDocument->Title, "%s", std::string(63, 'T').c_str());
  de_ShowDocTitle();
  EXPECT_EQ(disp::ui_StatusText().size(), disp::kStatusMax);
}

} // namespace
} // namespace editor_test
