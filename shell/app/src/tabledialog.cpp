// The table dialog of the block parameter forms: a matrix, the points of an
// interval table or a vector, as rows x columns REAL fields with OK and
// Cancel. Numbers are written and read without the locale ("1.5", "-2e-3");
// OK with a field that holds no number says which one in the dialog and keeps
// it open; Cancel changes nothing. Installed as the engine's table editor
// when the program starts.
#include "engine/params.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The shortest text that reads back as the same value.
std::string numberText(double v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// A whole field as a finite number (blanks around it allowed); false otherwise.
bool parseNumber(const QString& text, double& v) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const char* first = s.c_str();
  if (*first == '+') ++first;   // from_chars takes no plus sign
  const char* last = s.c_str() + s.size();
  const auto r = std::from_chars(first, last, v);
  return r.ec == std::errc() && r.ptr == last && std::isfinite(v);
}

class TableDialog : public QDialog {
public:
  TableDialog(engine::ParamTable& table, QWidget* parent) : QDialog(parent), table_(table) {
    setWindowTitle(q(table.title.empty() ? table.prompt : table.title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* grid = new QWidget(area);
    auto* g = new QGridLayout(grid);
    // Each field with its name to its left ("X 1", "Element 3", "Row 1
    // Column 2"), a row of the table a row of fields.
    const std::size_t cols = table.columns.empty() ? 1 : table.columns.size();
    int id = 1;
    for (std::size_t r = 0; r < table.rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t i = r * cols + c;
        const QString name = q(table.fieldName(r, c));
        auto* label = new QLabel(name, grid);
        auto* e = new QLineEdit(grid);
        e->setObjectName(QStringLiteral("c%1").arg(id++));
        e->setAccessibleName(name);
        e->setText(q(numberText(i < table.values.size() ? table.values[i] : 0.0)));
        label->setBuddy(e);
        g->addWidget(label, int(r), int(2 * c), Qt::AlignRight);
        g->addWidget(e, int(r), int(2 * c + 1));
        fields_.push_back(e);
      }
    }
    area->setWidget(grid);
    layout->addWidget(area);
    // The prompt above the fields (made after them: each field is known by
    // the name to its left, not by the prompt).
    layout->insertWidget(0, new QLabel(q(table.prompt), this));
    error_ = new QLabel(this);
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { take(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Room for a few rows without scrolling.
    const int visibleRows = int(std::min<std::size_t>(table.rows, 12));
    area->setMinimumHeight(std::max(60, visibleRows * (fields_.empty() ? 24 : fields_[0]->sizeHint().height() + 6) + 12));
    area->setMinimumWidth(int(std::min<std::size_t>(cols, 6)) * 190 + 40);
  }

private:
  // Every field a number, or the first that is not named and nothing taken.
  void take() {
    std::vector<double> values(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!parseNumber(fields_[i]->text(), values[i])) {
        error_->setText(QStringLiteral("%1: \"%2\" is not a number.")
                            .arg(fields_[i]->accessibleName(), fields_[i]->text().trimmed()));
        error_->show();
        fields_[i]->setFocus();
        fields_[i]->selectAll();
        return;
      }
    }
    table_.values = std::move(values);
    accept();
  }

  engine::ParamTable& table_;
  std::vector<QLineEdit*> fields_;
  QLabel* error_ = nullptr;
};

bool editTable(engine::ParamTable& table) {
  const std::size_t cols = table.columns.empty() ? 1 : table.columns.size();
  if (table.rows == 0 || table.values.size() != table.rows * cols) return true;   // nothing to ask
  TableDialog d(table, QApplication::activeWindow());
  return d.exec() == QDialog::Accepted;
}

// The program's table editor from its start on (this file is part of the
// program itself, not of a library that tests link).
const bool g_installed = [] {
  engine::pf_TableEditor() = editTable;
  return true;
}();

} // namespace
