#pragma once
// The value sheet's content: the block parameters of the simulated project
// (the operands PF, PW, B, PL and PT in use) with their designation, value
// and remark, read from the interpreter. The parameter dialogs and the
// parameter transfer tell it that values changed (WM_USER+16); it reads them
// again then and whenever it shows.
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace zapp {

struct ParameterRow {
  std::string operand, designation, value, remark;
};
// The parameter operands in use, in class and index order.
std::vector<ParameterRow> app_ParameterRows();

class ValueList : public QWidget {
public:
  explicit ValueList(QWidget* parent = nullptr);
  void refresh();
  QTreeWidget* table() const { return table_; }
protected:
  void showEvent(QShowEvent* e) override;
private:
  QLabel* heading_;
  QTreeWidget* table_;
};

} // namespace zapp
