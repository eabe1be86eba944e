// The parameter dialogs but the beep dialog.
#include "dialogs.h"

#include "fbdialog.h"
#include "params.h"
#include "texts.h"

#include "zrlfbdlg/zrlfbdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>

#include <algorithm>

namespace fbd {

namespace {

// text holds the variable in its first 10 bytes and the expression from byte 10; the fields are
// cut to 5 and 34 characters.
class AssignDialog : public FbDialog {
public:
  AssignDialog(QWidget* p, char* text, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgAssign, kTypeAssign, text, aux, vector) {
    auto* row = new QHBoxLayout;
    var_ = edit(1035, 5);
    expr_ = edit(1036, 34);
    row->addWidget(var_);
    row->addWidget(new QLabel(QStringLiteral("="), this));
    row->addWidget(expr_, 1);
    layout_->addLayout(row);
    operators(expr_, {{1038, "+", "+"}, {1039, "-", "-"}, {1040, "*", "*"}, {1041, "/", "/"}, {1042, "(", "("},
                      {1043, ")", ")"}});
    hints(true);
    addButtons();
    if (text) {
      var_->setText(q(readBounded(text, 10).substr(0, 5)));
      expr_->setText(q(readBounded(text + 10, 60).substr(0, 34)));
    }
    expr_->setMinimumWidth(280);
  }
  // assignFormula gets the typed strings, which are then put back into the fields before the
  // parse, so after a refusal the fields show exactly what was checked. A refused formula keeps
  // the dialog open and writes nothing.
  void onOk() override {
    std::string v = s(var_->text()), e = s(expr_->text());
    std::string formula = assignFormula(v, e);
    var_->setText(q(v));
    expr_->setText(q(e));
    if (!parseAccepted(parseFormula, formula)) return;
    assignWriteBack(v, e, text_, aux_);
    done(1);
  }
private:
  QLineEdit *var_, *expr_;
};

// Serves both the compare block, which adds a 1/0 result row set from aux[3], and the reset/stop
// blocks, which have no such row.
class ConditionDialog : public FbDialog {
public:
  ConditionDialog(QWidget* p, unsigned dialog, unsigned type, char* text, std::int16_t* aux, double* vector,
                  bool compare)
      : FbDialog(p, dialog, type, text, aux, vector), compare_(compare) {
    cond_ = edit(1050, 40);
    cond_->setMinimumWidth(320);
    layout_->addWidget(cond_);
    // Each entry gives a control id, its caption and the text it inserts; the words are inserted
    // with spaces around them so they stay apart from operands.
    operators(cond_, {{1042, "(", "("}, {1043, ")", ")"}, {1051, "=", "="}, {1052, "<", "<"}, {1053, ">", ">"},
                      {1054, "<=", "<="}, {1055, ">=", ">="}, {1056, "AND", " AND "}, {1057, "OR", " OR "},
                      {1058, "NOT", " NOT "}});
    hints(true);
    if (compare) {
      auto* row = new QHBoxLayout;
      row->addWidget(label(1007));
      one_ = new QRadioButton(QStringLiteral("1"), this);
      one_->setObjectName("c1059");
      zero_ = new QRadioButton(QStringLiteral("0"), this);
      zero_->setObjectName("c1060");
      row->addWidget(one_);
      row->addWidget(zero_);
      row->addStretch();
      layout_->addLayout(row);
      (aux && aux[3] != 0 ? one_ : zero_)->setChecked(true);
    }
    addButtons();
    if (text) cond_->setText(q(readBounded(text, ZRLFBDLG_CONDITION_TEXT_SIZE).substr(0, 40)));
  }
  void onOk() override {
    std::string c = conditionText(s(cond_->text()), compare_);
    cond_->setText(q(c));
    if (!parseAccepted(parseCondition, c)) return;
    // Without the compare row, one_ is null and the flag passes false.
    conditionWriteBack(c, compare_, one_ && one_->isChecked(), text_, aux_);
    done(1);
  }
private:
  bool compare_;
  QLineEdit* cond_;
  QRadioButton *one_ = nullptr, *zero_ = nullptr;
};

// There is no refusal path: OK always closes, and the field shows whatever visualWriteBack
// returns.
class VisualDialog : public FbDialog {
public:
  VisualDialog(QWidget* p, char* text, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgVisual, kTypeVisual, text, aux, vector) {
    field_ = edit(1037, 5);
    layout_->addWidget(field_);
    hints(false);
    addButtons();
    if (text) field_->setText(q(readBounded(text, ZRLFBDLG_OPERAND_TEXT_SIZE).substr(0, 5)));
  }
  void onOk() override {
    field_->setText(q(visualWriteBack(s(field_->text()), text_, aux_, vector_)));
    done(1);
  }
private:
  QLineEdit* field_;
};

// Has no text or aux; the whole setting lives in vector[1], which waitText turns into the field's
// text and the defined/random choice.
class WaitDialog : public FbDialog {
public:
  WaitDialog(QWidget* p, double* vector) : FbDialog(p, kDlgWait, kTypeWait, nullptr, nullptr, vector) {
    auto* row = new QHBoxLayout;
    edit_ = edit(1070, 6);
    row->addWidget(labelFor(1001, edit_));
    row->addWidget(edit_);
    layout_->addLayout(row);
    auto* types = new QHBoxLayout;
    types->addWidget(label(1002));
    defined_ = radio(1074, ctl(1074));
    random_ = radio(1075, ctl(1075));
    types->addWidget(defined_);
    types->addWidget(random_);
    layout_->addLayout(types);
    addButtons();
    bool random = false;
    edit_->setText(q(waitText(vector[1], random)));
    (random ? random_ : defined_)->setChecked(true);
  }
  void onOk() override {
    // A duration that is no number of seconds the wait takes is refused with
    // a word why; the dialog stays open with the text as typed.
    const std::string typed = s(edit_->text());
    // Nothing is written when the typed text is refused.
    if (!waitAccepted(typed)) {
      refuseValue(edit_);
      return;
    }
    vector_[1] = waitValue(typed, random_->isChecked());
    done(1);
  }
private:
  QLineEdit* edit_;
  QRadioButton *defined_, *random_;
};

// directionRow builds the plus/minus choice that onOk reads through minus_, starting on minus when
// aux[1] is nonzero.
class IncDecDialog : public FbDialog {
public:
  IncDecDialog(QWidget* p, char* text, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgIncDec, kTypeIncDec, text, aux, vector) {
    auto* row = new QHBoxLayout;
    field_ = edit(1035, 5);
    row->addWidget(labelFor(1001, field_));
    row->addWidget(field_);
    row->addWidget(label(1002));
    layout_->addLayout(row);
    directionRow(1003, aux && aux[1] != 0, 187);
    addButtons();
    if (text) field_->setText(q(readBounded(text, ZRLFBDLG_OPERAND_TEXT_SIZE).substr(0, 5)));
  }
  void onOk() override {
    field_->setText(q(incDecWriteBack(s(field_->text()), minus_->isChecked(), text_, aux_, vector_)));
    done(1);
  }
private:
  QLineEdit* field_;
};

// The display kinds are sorted by their texts, so their order depends on the language; the data
// values 1 and 2 keep their meaning whatever the order.
class DisplayDialog : public FbDialog {
public:
  DisplayDialog(QWidget* p, char* text, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgDisplay, kTypeDisplay, text, aux, vector) {
    auto* row = new QHBoxLayout;
    list_ = combo(1090);
    row->addWidget(labelFor(1001, list_));
    // The list sorts its texts.
    std::vector<std::pair<QString, int>> items = {{q(fbd::text(210)), 1}, {q(fbd::text(211)), 2}};
    std::sort(items.begin(), items.end());
    for (auto& [t, data] : items) list_->addItem(t, data);
    row->addWidget(list_);
    layout_->addLayout(row);
    auto* value = new QHBoxLayout;
    field_ = edit(1037, 6);
    value->addWidget(labelFor(1002, field_));
    value->addWidget(field_);
    layout_->addLayout(value);
    auto* g = new QGridLayout;
    g->addWidget(label(1003), 0, 0);
    g->addWidget(label(1004), 0, 1);
    g->addWidget(label(1005), 1, 0);
    g->addWidget(label(1006), 1, 1);
    g->addWidget(label(1007), 2, 0);
    layout_->addLayout(g);
    addButtons();
    // The clamp makes findData always find an item: aux[0] of 0 selects 1, and 5 selects 2.
    int display = aux ? std::clamp<int>(aux[0], 1, 2) : 1;
    list_->setCurrentIndex(list_->findData(display));
    if (text) showUncut(field_, 6, q(readBounded(text, 10)));
  }
  void onOk() override {
    // A refused number keeps the dialog open with nothing written.
    if (refusedNumber(field_)) return;
    int display = list_->currentIndex() >= 0 ? list_->currentData().toInt() : 0;
    displayWriteBack(s(field_->text()), display, text_, aux_, vector_);
    done(1);
  }
private:
  QComboBox* list_;
  QLineEdit* field_;
};

// Each colour is a push button in a four-column grid whose group id is its index. messageButton
// turns aux[0], or 100 without aux, into that index; a negative index leaves all unchecked, and OK
// then passes -1.
class MessageDialog : public FbDialog {
public:
  MessageDialog(QWidget* p, char* text, std::int16_t* aux)
      : FbDialog(p, kDlgMessage, kTypeMessage, text, aux) {
    auto* row = new QHBoxLayout;
    field_ = edit(1091, 17);
    row->addWidget(labelFor(1001, field_));
    row->addWidget(field_);
    layout_->addLayout(row);
    layout_->addWidget(label(1002));
    auto* grid = new QGridLayout;
    group_ = new QButtonGroup(this);
    for (int i = 0; i < kColourCount; ++i) {
      auto* b = pushRadio(unsigned(1092 + i), ctl(unsigned(1092 + i)));
      setPictogram(b, unsigned(195 + i));
      b->setIconSize(QSize(16, 16));
      group_->addButton(b, i);
      grid->addWidget(b, i / 4, i % 4);
    }
    layout_->addLayout(grid);
    addButtons();
    if (text) field_->setText(q(readBounded(text, 18).substr(0, 17)));
    int selected = messageButton(aux ? aux[0] : 100);
    if (selected >= 0) group_->button(selected)->setChecked(true);
  }
  void onOk() override {
    messageWriteBack(s(field_->text()), group_->checkedId(), text_, aux_);
    done(1);
  }
private:
  QLineEdit* field_;
  QButtonGroup* group_;
};

class TerminalDialog : public FbDialog {
public:
  TerminalDialog(QWidget* p, std::int16_t* aux) : FbDialog(p, kDlgTerminal, kTypeTerminal, nullptr, aux) {
    auto* row = new QHBoxLayout;
    // terminalParameter picks which label text, from 204 on, names the value being edited.
    auto* l = new QLabel(q(fbd::text(unsigned(204 + terminalParameter(aux)))), this);
    l->setObjectName("c1094");
    row->addWidget(l);
    field_ = edit(1093, 6);
    l->setBuddy(field_);
    field_->setText(q(terminalText(aux)));
    row->addWidget(field_);
    layout_->addLayout(row);
    addButtons();
  }
  void onOk() override {
    // A value the parameter cannot hold (no whole number, or one past 16
    // bits, which would wrap to another) is refused with a word why; the
    // dialog stays open with the text as typed.
    const std::string typed = s(field_->text());
    if (!terminalAccepted(typed)) {
      refuseValue(field_);
      return;
    }
    // Without aux, an accepted value is simply not stored.
    if (aux_) aux_[1] = terminalValue(typed);
    done(1);
  }
private:
  QLineEdit* field_;
};

// Selects the item whose data is n, otherwise the item showing the first input's text; if neither
// exists, the index is -1 and the list shows nothing.
void selectInput(QComboBox* list, int n) {
  int i = list->findData(n);
  list->setCurrentIndex(i >= 0 ? i : list->findText(q(fbd::text(kFirstInput))));
}
// Returns `none` when the list has no current item.
int selectedData(QComboBox* list, int none) { return list->currentIndex() >= 0 ? list->currentData().toInt() : none; }

// The outputs carry data 1 to 8, and the device types carry 0 to 2 sorted by text. applyType
// decides how many state buttons the current type offers.
class OutputDialog : public FbDialog {
public:
  OutputDialog(QWidget* p, std::int16_t* aux) : FbDialog(p, kDlgOutput, kTypeOutput, nullptr, aux) {
    auto* grid = new QGridLayout;
    outputs_ = combo(1060);
    for (int i = 1; i <= 8; ++i) outputs_->addItem(q(fbd::text(unsigned(9 + i))), i);
    devices_ = combo(1061);
    std::vector<std::pair<QString, int>> items;
    for (int t = 0; t < 3; ++t) items.emplace_back(q(fbd::text(unsigned(20 + t))), t);
    std::sort(items.begin(), items.end());
    for (auto& [t, data] : items) devices_->addItem(t, data);
    grid->addWidget(label(1001), 0, 0);
    grid->addWidget(outputs_, 0, 1);
    grid->addWidget(label(1002), 1, 0);
    grid->addWidget(devices_, 1, 1);
    picture_ = besidePicture(grid);
    auto* states = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
      auto* col = new QVBoxLayout;
      states_[i] = pushRadio(unsigned(1063 + i), QString());
      labels_[i] = new QLabel(this);
      labels_[i]->setObjectName(QStringLiteral("c%1").arg(1068 + i));
      col->addWidget(states_[i]);
      col->addWidget(labels_[i], 0, Qt::AlignHCenter);
      states->addLayout(col);
    }
    layout_->addLayout(states);
    addButtons();
    OutputState st = outputOpen(aux);
    outputs_->setCurrentIndex(outputs_->findData(st.output));
    devices_->setCurrentIndex(devices_->findData(st.type));
    applyType(st.type);
    // st.state indexes states_ directly, so it has to be 0, 1 or 2.
    states_[st.state]->setChecked(true);
    connect(devices_, &QComboBox::currentIndexChanged, this, [this] { applyType(selectedData(devices_, 0)); });
  }
  void onOk() override {
    // A checked button hidden by a two-state type does not count; with no visible checked button,
    // -1 is written.
    int state = -1;
    for (int i = 0; i < 3; ++i)
      if (states_[i]->isChecked() && !states_[i]->isHidden()) {
        state = i;
        break;
      }
    outputWriteBack(selectedData(outputs_, 0), selectedData(devices_, -1), state, aux_);
    done(1);
  }
private:
  // Every text, pictogram and picture id is a per-type base plus an offset. For t = 1, the picture
  // is 161, the labels are texts 35 and 36, the pictograms are 145 and 146, and the third state is
  // hidden.
  void applyType(int t) {
    t = std::clamp(t, 0, 2);
    static const unsigned first[3] = {30, 35, 40};
    static const unsigned pictograms[3] = {140, 145, 150};
    picture_->show(160u + unsigned(t));
    int count = t == 0 ? 3 : 2;
    for (int i = 0; i < 3; ++i) {
      bool shown = i < count;
      states_[i]->setVisible(shown);
      labels_[i]->setVisible(shown);
      if (shown) {
        labels_[i]->setText(q(fbd::text(first[t] + unsigned(i))));
        setPictogram(states_[i], pictograms[t] + unsigned(i));
        // The button shows only its pictogram: the label under it names it.
        states_[i]->setAccessibleName(labels_[i]->text());
      }
    }
    // Moving to a two-state type while the hidden third state is checked moves the check to the
    // second.
    if (t != 0 && states_[2]->isChecked()) states_[1]->setChecked(true);
  }
  QComboBox *outputs_, *devices_;
  PictureFrame* picture_;
  std::array<QPushButton*, 3> states_{};
  std::array<QLabel*, 3> labels_{};
};

class InputDialog : public FbDialog {
public:
  InputDialog(QWidget* p, std::int16_t* aux) : FbDialog(p, kDlgInput, kTypeInput, nullptr, aux) {
    auto* grid = new QGridLayout;
    inputs_ = inputCombo();
    types_ = combo(1061);
    grid->addWidget(label(1001), 0, 0);
    grid->addWidget(inputs_, 0, 1);
    grid->addWidget(label(1002), 1, 0);
    grid->addWidget(types_, 1, 1);
    picture_ = besidePicture(grid);
    auto* row = new QHBoxLayout;
    row->addWidget(label(1003));
    one_ = radio(1078, QStringLiteral("1"));
    zero_ = radio(1079, QStringLiteral("0"));
    row->addWidget(one_);
    row->addWidget(zero_);
    row->addStretch();
    layout_->addLayout(row);
    addButtons();
    selectInput(inputs_, inputOpen(aux));
    // forced refills the type list even when the stored type aux[1] is already in it, so the list
    // is filled the first time.
    fillTypes(selectedData(inputs_, 1), aux ? aux[1] : 0, true);
    (aux && aux[2] != 0 ? one_ : zero_)->setChecked(true);
    // When the input changes, the type list is rebuilt only if the current type is not allowed for
    // the new input.
    connect(inputs_, &QComboBox::currentIndexChanged, this,
            [this] { fillTypes(selectedData(inputs_, 1), selectedData(types_, 0), false); });
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { showPicture(); });
  }
  void onOk() override {
    inputWriteBack(selectedData(inputs_, 0), selectedData(types_, -1), one_->isChecked(), aux_);
    done(1);
  }
private:
  // inputTypeFor chooses the type to keep selected. The blocker stops clear and addItem from
  // calling showPicture on every step, so the picture is updated once at the end. Types are sorted
  // by their texts.
  void fillTypes(int n, int t, bool forced) {
    std::vector<int> types = inputTypes(n);
    if (!forced && std::find(types.begin(), types.end(), t) != types.end()) return;
    int keep = inputTypeFor(n, t);
    QSignalBlocker block(types_);
    types_->clear();
    std::vector<std::pair<QString, int>> items;
    for (int type : types) items.emplace_back(q(fbd::text(unsigned(150 + type))), type);
    std::sort(items.begin(), items.end());
    for (auto& [text, data] : items) types_->addItem(text, data);
    types_->setCurrentIndex(types_->findData(keep));
    showPicture();
  }
  void showPicture() {
    int t = selectedData(types_, -1);
    // With no type selected, the picture stays as it was.
    if (t >= 0) picture_->show(170u + unsigned(t));
  }
  QComboBox *inputs_, *types_;
  PictureFrame* picture_;
  QRadioButton *one_, *zero_;
};

// aux[0] gives the input, 1 without aux, and a nonzero aux[1] selects the falling edge.
class EdgeDialog : public FbDialog {
public:
  EdgeDialog(QWidget* p, std::int16_t* aux) : FbDialog(p, kDlgEdge, kTypeEdge, nullptr, aux) {
    auto* row = new QHBoxLayout;
    inputs_ = inputCombo();
    row->addWidget(label(1001));
    row->addWidget(inputs_);
    layout_->addLayout(row);
    auto* edges = new QHBoxLayout;
    rising_ = pushRadio(1081, ctl(1081));
    falling_ = pushRadio(1082, ctl(1082));
    setPictogram(rising_, 185);
    setPictogram(falling_, 186);
    edges->addWidget(rising_);
    edges->addWidget(falling_);
    layout_->addLayout(edges);
    addButtons();
    selectInput(inputs_, aux ? aux[0] : 1);
    (aux && aux[1] != 0 ? falling_ : rising_)->setChecked(true);
  }
  void onOk() override {
    edgeWriteBack(selectedData(inputs_, 0), falling_->isChecked(), aux_);
    done(1);
  }
private:
  QComboBox* inputs_;
  QPushButton *rising_, *falling_;
};

class PositionDialog : public FbDialog {
public:
  PositionDialog(QWidget* p, char* text, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgPosition, kTypePosition, text, aux, vector) {
    auto* grid = new QGridLayout;
    inputs_ = inputCombo();
    counter_ = edit(1086, 5);
    standard_ = new QCheckBox(ctl(1087), this);
    standard_->setObjectName("c1087");
    result_ = edit(1088, 6);
    grid->addWidget(label(1001), 0, 0);
    grid->addWidget(inputs_, 0, 1);
    grid->addWidget(label(1002), 1, 0);
    grid->addWidget(counter_, 1, 1);
    grid->addWidget(standard_, 2, 1);
    grid->addWidget(label(1003), 3, 0);
    grid->addWidget(result_, 3, 1);
    layout_->addLayout(grid);
    // The minus direction starts checked when aux[1] exceeds 9.
    directionRow(1004, aux && aux[1] > 9, 190);
    addButtons();
    selectInput(inputs_, aux ? aux[0] : 1);
    standard_->setChecked(aux && aux[2] != 0);
    if (text) counter_->setText(q(readBounded(text, 10).substr(0, 5)));
    // update runs after the counter is filled and before the result is. With the standard box
    // checked and an input up to 16, it replaces the stored counter text with the standard
    // counter.
    update();
    if (text) result_->setText(q(readBounded(text + 10, 10).substr(0, 6)));
    connect(standard_, &QCheckBox::clicked, this, [this] { update(); });
    connect(inputs_, &QComboBox::currentIndexChanged, this, [this] { update(); });
  }
  void onOk() override {
    if (refusedNumber(result_)) return;
    positionWriteBack(selectedData(inputs_, 1), standard_->isChecked(), minus_->isChecked(), s(counter_->text()),
                      s(result_->text()), text_, aux_, vector_);
    done(1);
  }
private:
  // An input number of 0 or less counts as 1. A checked standard box on inputs 1 to 16 locks the
  // counter to the standard one. Above 16, the box is hidden and unchecked and the counter becomes
  // editable, but it is still filled once: input 20 gets positionStandardCounter(20) as editable
  // text. An unchecked box shows only for inputs up to 16.
  void update() {
    int n = selectedData(inputs_, 1);
    if (n <= 0) n = 1;
    if (standard_->isChecked()) {
      if (n <= 16) {
        counter_->setEnabled(false);
        standard_->setVisible(true);
      } else {
        counter_->setEnabled(true);
        standard_->setVisible(false);
        standard_->setChecked(false);
      }
      counter_->setText(q(positionStandardCounter(n)));
    } else {
      standard_->setVisible(n <= 16);
      counter_->setEnabled(true);
    }
  }
  QComboBox* inputs_;
  QLineEdit *counter_, *result_;
  QCheckBox* standard_;
};

} // namespace

// The owner window is found from vector, and the dialog is identified to runModal by this library
// and the dialog id; runModal's result is returned as is.
int runDialog(double* vector, unsigned id, const kit::DialogFactory& make) {
  return kit::runModal(ownerOf(vector), make, {kLibrary, int(id)});
}

int runAssign(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgAssign, [=](QWidget* p) { return new AssignDialog(p, t, aux, v); });
}
int runCompare(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgCompare, [=](QWidget* p) {
    return new ConditionDialog(p, kDlgCompare, kTypeCompare, t, aux, v, true);
  });
}
// Mode 1 makes a stop block and any other mode a reset block; the title is text mode+1, so mode 1
// uses text 2.
int runResetStop(char* t, std::int16_t* aux, double* v, int mode) {
  return runDialog(v, kDlgResetStop, [=](QWidget* p) {
    auto* d = new ConditionDialog(p, kDlgResetStop, mode == 1 ? kTypeStop : kTypeReset, t, aux, v, false);
    d->setWindowTitle(q(text(unsigned(mode) + 1)));
    return d;
  });
}
int runVisual(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgVisual, [=](QWidget* p) { return new VisualDialog(p, t, aux, v); });
}
int runWait(double* v) {
  return runDialog(v, kDlgWait, [=](QWidget* p) { return new WaitDialog(p, v); });
}
int runIncDec(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgIncDec, [=](QWidget* p) { return new IncDecDialog(p, t, aux, v); });
}
int runDisplay(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgDisplay, [=](QWidget* p) { return new DisplayDialog(p, t, aux, v); });
}
// v only supplies the owner window here; the message dialog never reads it.
int runMessage(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgMessage, [=](QWidget* p) { return new MessageDialog(p, t, aux); });
}
int runTerminal(std::int16_t* aux, double* v) {
  return runDialog(v, kDlgTerminal, [=](QWidget* p) { return new TerminalDialog(p, aux); });
}
int runOutput(std::int16_t* aux, double* v) {
  return runDialog(v, kDlgOutput, [=](QWidget* p) { return new OutputDialog(p, aux); });
}
int runInput(std::int16_t* aux, double* v) {
  return runDialog(v, kDlgInput, [=](QWidget* p) { return new InputDialog(p, aux); });
}
int runEdge(std::int16_t* aux, double* v) {
  return runDialog(v, kDlgEdge, [=](QWidget* p) { return new EdgeDialog(p, aux); });
}
int runPosition(char* t, std::int16_t* aux, double* v) {
  return runDialog(v, kDlgPosition, [=](QWidget* p) { return new PositionDialog(p, t, aux, v); });
}

} // namespace fbd
