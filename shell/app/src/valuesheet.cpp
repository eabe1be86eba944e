// The value sheet's list of the block parameters.
#include "zerloapp/valuesheet.h"

#include "engine/paramxfer.h"
#include "engine/vm.h"
#include "modelfiles/operands.h"
#include "platform/numtext.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace zapp {

namespace {

// Classes 8 to 12 are scanned in order; class 12 holds text, class 8 reals, the others whole
// numbers.
constexpr int kFirstClass = 8, kLastClass = 12;   // PF, PW, B, PL, PT
constexpr std::size_t kTextSize = 18;

// "%%" marks an empty designation or remark.
std::string shown(const std::string& s) { return s.rfind("%%", 0) == 0 ? std::string() : s; }

// Reads the value at the address from the interpreter's memory; any failed read gives "?".
std::string valueText(int cls, std::uint32_t address) {
  engine::Vm& vm = engine::vm();
  if (cls == 12) {
    std::string text;
    // At most kTextSize - 1 characters are read, so 17 here. Reading ends early at a zero byte.
    for (std::size_t i = 0; i + 1 < kTextSize; ++i) {
      char c = 0;
      if (!vm.space().read(address + std::uint32_t(i), &c, 1)) return "?";
      if (c == 0) break;
      text += c;
    }
    return text;
  }
  double v = 0;
  if (!vm.space().read(address, &v, sizeof v)) return "?";
  // Class 8 shows up to 13 significant digits.
  if (cls == 8) return plat::num::formatDouble("%.13g", v);
  // The other numeric classes show the value cut toward zero: -2.7 becomes "-2". A non-finite
  // value shows "?" because the cast to long long would be undefined.
  if (!std::isfinite(v)) return "?";
  return std::to_string(static_cast<long long>(std::trunc(v)));
}

} // namespace

// Rows follow class, then slot order. Slot 0 is never read. A used slot is skipped if it has no
// descriptor or its value address is 0.
std::vector<ParameterRow> app_ParameterRows() {
  std::vector<ParameterRow> rows;
  for (int cls = kFirstClass; cls <= kLastClass; ++cls)
    for (unsigned i = 1; i < modelfiles::kAddressSlots; ++i) {
      if (!modelfiles::va_Used(unsigned(cls), i)) continue;
      const modelfiles::IoDescriptor* d = modelfiles::va_Descriptor(unsigned(cls), i);
      if (!d || !d->value) continue;
      rows.push_back({engine::prm_SlotName(cls, int(i)), shown(d->name), valueText(cls, d->value), shown(d->comment)});
    }
  return rows;
}

ValueList::ValueList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("ValueSheetHeading"));
  heading_->setWordWrap(true);
  table_ = new QTreeWidget(this);
  table_->setObjectName(QStringLiteral("ValueSheetTable"));
  table_->setRootIsDecorated(false);
  table_->setHeaderLabels({QStringLiteral("Operand"), QStringLiteral("Designation"), QStringLiteral("Value"),
                           QStringLiteral("Remark")});
  table_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(heading_);
  layout->addWidget(table_, 1);
  // Fills the table at once, so a new list is never empty while rows exist.
  refresh();
}

void ValueList::refresh() {
  const std::vector<ParameterRow> rows = app_ParameterRows();
  // The table is rebuilt from scratch on each refresh, so rows that fell out of use disappear.
  table_->clear();
  for (const ParameterRow& r : rows)
    table_->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(r.operand), QString::fromStdString(r.designation),
                                                 QString::fromStdString(r.value), QString::fromStdString(r.remark)}));
  heading_->setText(rows.empty() ? QStringLiteral("The block parameters of the simulated project: none is in use.")
                                 : QStringLiteral("The block parameters of the simulated project (PF, PW, B, PL, "
                                                  "PT) with their values:"));
}

void ValueList::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Runs after the base handler so the values are read again each time the list is shown.
  refresh();
}

} // namespace zapp
