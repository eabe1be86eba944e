// Dialog 134 "Setup Interface": the port, the number of interfaces, the cycle
// rate and the minimum screen visualisation of INTERFACE.INI.
#include "core.h"
#include "dialogs.h"
#include "frame.h"
#include "texts.h"

#include "dialogkit/qtkit.h"
#include "platform/library.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

namespace {

class SettingsDialog : public kit::Dialog {
public:
  // Settings that cannot be read fall back to a default InterfaceSettings. init() runs after
  // settings_ exists, because portChanged sets its visibility. The index-changed connection is
  // made after init, so filling the list does not call portChanged early.
  SettingsDialog(QWidget* parent, int applyMode) : kit::Dialog(parent), apply_(applyMode) {
    if (!tool() || !tool()->readSettings(s_)) s_ = InterfaceSettings{};
    setWindowTitle(QString::fromStdString(dialogText(kDlgSettings, 0)));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ports_ = new QComboBox(this);
    ports_->setObjectName("c1002");
    count_ = new QComboBox(this);
    count_->setObjectName("c1003");
    cycle_ = new QLineEdit(this);
    cycle_->setObjectName("c1004");
    minVis_ = new QCheckBox(this);
    minVis_->setObjectName("c1008");
    form->addRow(QString::fromStdString(dialogText(kDlgSettings, 1102)), ports_);
    form->addRow(QString::fromStdString(dialogText(kDlgSettings, 1103)), count_);
    form->addRow(QString::fromStdString(dialogText(kDlgSettings, 1104)), cycle_);
    const QString minVisLabel = QString::fromStdString(dialogText(kDlgSettings, 1108));
    form->addRow(minVisLabel, minVis_);
    // The box has no text of its own: its row's label names it (without the
    // label's colon) for the screen reader.
    minVis_->setAccessibleName(QString(minVisLabel).remove(QLatin1Char('&')).remove(QRegularExpression(":\\s*$")));
    lay->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QString::fromStdString(dialogText(kDlgSettings, 1)), QDialogButtonBox::AcceptRole);
    ok->setObjectName("c1");
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString::fromStdString(dialogText(kDlgSettings, 2)), QDialogButtonBox::RejectRole);
    cancel->setObjectName("c2");
    settings_ = buttons->addButton(QString::fromStdString(dialogText(kDlgSettings, 1006)), QDialogButtonBox::ActionRole);
    settings_->setObjectName("c1006");
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(settings_, &QPushButton::clicked, this, &SettingsDialog::driverSettings);
    lay->addWidget(buttons);
    init();
    connect(ports_, &QComboBox::currentIndexChanged, this, [this] { portChanged(); });
  }

  // The count sent is index+1 when the list is enabled, or 0 when the port has no maximum. On a
  // verdict, the message is shown and focus goes to c1002 or c1003, or to the cycle edit for any
  // other focus. Settings are applied under a wait cursor; a failure keeps the dialog open.
  void accept() override {
    InterfaceSettings out;
    const PortEntry* e = selected();
    Verdict v = validate(e, count_->isEnabled() ? count_->currentIndex() + 1 : 0, cycle_->text().toStdString(),
                         minVis_->isChecked(), out);
    if (v.message) {
      std::vector<kit::FormatArg> args(v.args.begin(), v.args.end());
      message(v.message, args);
      QWidget* f = v.focus == 1002 ? static_cast<QWidget*>(ports_)
                     : v.focus == 1003 ? static_cast<QWidget*>(count_) : static_cast<QWidget*>(cycle_);
      f->setFocus();
      return;
    }
    unsigned failed;
    {
      kit::WaitCursor wait;
      failed = applySettings(out, apply_);
    }
    if (failed) {
      message(failed);
      return;
    }
    done(1);
  }
  // Cancel returns 1, as OK does, when init's clamps changed a value; otherwise it returns 2.
  void reject() override { done(changed_ ? 1 : 2); }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_F1) {
      help(this, 62);
      return;
    }
    kit::Dialog::keyPressEvent(e);
  }

private:
  // Each item's data is its index into list_, because sorting makes the box order differ from
  // list_. No selection or an out-of-range index gives nullptr.
  const PortEntry* selected() const {
    int i = ports_->currentIndex();
    if (i < 0) return nullptr;
    int at = ports_->itemData(i).toInt();
    return at >= 0 && at < int(list_.size()) ? &list_[std::size_t(at)] : nullptr;
  }

  void init() {
    list_ = portList(resources().text(kNoPort));
    // Sorted by name, as the port list shows them.
    std::vector<int> order;
    for (int i = 0; i < int(list_.size()); ++i)
      if (!list_[std::size_t(i)].name.empty()) order.push_back(i);
    // A stable sort keeps list_ order among equal names.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return list_[std::size_t(a)].name < list_[std::size_t(b)].name; });
    for (int i : order) ports_->addItem(QString::fromStdString(list_[std::size_t(i)].name), i);
    // The last item whose number equals the stored port wins. With no match the first item is
    // chosen; an empty list selects nothing.
    int sel = -1;
    for (int k = 0; k < ports_->count(); ++k)
      if (list_[std::size_t(ports_->itemData(k).toInt())].number == int(s_.port)) sel = k;
    if (sel < 0 && ports_->count() > 0) sel = 0;
    ports_->setCurrentIndex(sel);
    const PortEntry* e = portChanged();
    // Runs after portChanged, so the clamps see the selected port's entry.
    changed_ = clampOnOpen(s_, e);
    // ifacenum n selects item n-1; for example, 3 selects index 2, shown as "3". A value of 0
    // keeps portChanged's choice.
    if (s_.ifacenum) count_->setCurrentIndex(int(s_.ifacenum) - 1);
    cycle_->setText(QString::number(s_.cycletime));
    minVis_->setChecked(s_.flags & KXIF_MINVIS);
  }

  // The interface numbers 1..maximum in numeric order (the stored number is the number chosen).
  const PortEntry* portChanged() {
    const PortEntry* e = selected();
    // Keeps the previous choice when the new port allows it. For example, index 3 (four
    // interfaces) moving to a port with maxIf 2 falls back to index 0. A disabled list starts from
    // 0.
    int remembered = count_->isEnabled() ? std::max(count_->currentIndex(), 0) : 0;
    count_->clear();
    if (e && e->maxIf > 0) {
      count_->setEnabled(true);
      for (int n = 1; n <= e->maxIf; ++n) count_->addItem(QString::number(n));
      count_->setCurrentIndex(remembered < count_->count() ? remembered : 0);
    } else {
      count_->setCurrentIndex(-1);
      count_->setEnabled(false);
    }
    // The Settings button shows only for ports flagged KXIF_PORT_HAS_SETTINGS.
    settings_->setVisible(e && (e->flags & KXIF_PORT_HAS_SETTINGS));
    return e;
  }

  // The driver is loaded from kit::languageLibraryPath(bin, "") plus the driver name; a missing
  // port, tool, bin path or driver name gives kDriverLoad. The resource library is optional, and a
  // failed load passes null to the driver. The window is registered once and its id is reused.
  // Both libraries are unloaded after the driver's dialog call returns.
  void driverSettings() {
    const PortEntry* e = selected();
    Tool* t = tool();
    std::string bin;
    plat::lib::Handle drv = nullptr;
    if (e && t && t->binPath(bin) && !e->driver.empty()) drv = plat::lib::load(kit::languageLibraryPath(bin, "") + e->driver);
    if (!drv) {
      message(kDriverLoad);
      return;
    }
    std::string lang, ini;
    t->languagePath(lang);
    t->interfaceIni(ini);
    plat::lib::Handle res = nullptr;
    std::string rp = driverResourcePath(lang, e->driver);
    if (!rp.empty()) res = plat::lib::load(rp);
    if (auto fn = plat::lib::symbolAs<KXCallSettingsDlgFn>(drv, "KXCallSettingsDlg")) {
      if (!dialogId_) dialogId_ = kit::registerOwner(this);
      fn(dialogId_, e->number, ini.c_str(), res);
    } else {
      message(kDriverNoDialog);
    }
    if (res) plat::lib::unload(res);
    plat::lib::unload(drv);
  }

  int apply_;
  InterfaceSettings s_{};
  std::vector<PortEntry> list_;
  bool changed_ = false;
  plat::handles::Id dialogId_ = 0;
  QComboBox* ports_;
  QComboBox* count_;
  QLineEdit* cycle_;
  QCheckBox* minVis_;
  QPushButton* settings_;
};

} // namespace

int runSettingsDialog(ZrlWindow owner, int applyMode) {
  return kit::runModal(owner, [applyMode](QWidget* p) { return new SettingsDialog(p, applyMode); },
                       {"ZRLTGTWIN", 134});
}

} // namespace tw
