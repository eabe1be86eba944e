// The new project dialog (127) and the directory selection dialog (128) with
// its directory tree.
#include "core.h"
#include "dirtree.h"
#include "stockwin/stockwin.h"
#include "frame.h"
#include "projects.h"
#include "texts.h"

#include "platform/export.h"
#include "platform/uisink.h"
#include "platform/paths.h"
#include "toolbind/toolbind.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sw {

namespace {

// Empty stays empty, so no "/" is added to a missing directory.
std::string withSlash(std::string d) {
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}
// Strips all trailing slashes but keeps a lone "/": "/home//" gives "/home".
std::string withoutSlash(std::string d) {
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}
// Lets the template copying show its messages through this library's message.
Say dialogSay() {
  return [](unsigned id, unsigned flags, const std::vector<kit::FormatArg>& args) { return message(id, flags, args); };
}

constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;

// The directory tree: a directory's contents are read when its node opens,
// afresh at every opening; a node with something to show carries one empty
// placeholder child until then.
class DirTreeView : public QTreeWidget {
public:
  // Opening a node reads its directory; closing it puts back the placeholder, so the next opening
  // reads the directory again.
  explicit DirTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setObjectName("c1015");
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { fill(i); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) { placeholder(i); });
  }
  // One top-level node for root, filled.
  void displayTree(const std::string& root, bool showFiles) {
    clear();
    showFiles_ = showFiles;
    // The top node's text comes from nodeText with its top-level flag set.
    auto* top = add(nullptr, root);
    fill(top);
    top->setExpanded(true);
  }
  // A null item gives an empty path, as does selectedPath with nothing selected.
  std::string fullPath(const QTreeWidgetItem* i) const { return i ? str(i->data(0, kPathRole).toString()) : ""; }
  std::string selectedPath() const { return fullPath(currentItem()); }
  // Opens the tree down to path and selects the deepest node found: every
  // node on the way, the selected one too, is opened and read afresh, so
  // that the selected directory shows its children.
  bool setSelPath(const std::string& path) {
    if (topLevelItemCount() == 0) return false;
    QTreeWidgetItem* top = topLevelItem(0);
    // The tree's top path is the only root, so a path outside it gives root < 0.
    TreeWay way = wayTo({fullPath(top)}, path);
    if (way.root < 0) return false;
    QTreeWidgetItem* node = top;
    expandAfresh(node);
    // The tree is walked part by part. At the first part with no matching child, the walk stops
    // and the deepest node found is selected.
    for (const std::string& part : way.parts) {
      QTreeWidgetItem* child = findChild(node, part);
      if (!child) break;
      node = child;
      expandAfresh(node);
    }
    setCurrentItem(node);
    scrollToItem(node);
    return true;
  }
private:
  QTreeWidgetItem* add(QTreeWidgetItem* parent, const std::string& path) {
    auto* i = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    i->setText(0, q(nodeText(path, parent == nullptr)));
    // The full path is stored without trailing slashes; fullPath returns it as stored.
    i->setData(0, kPathRole, q(withoutSlash(path)));
    i->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    return i;
  }
  // An exact match is looked for first, then one ignoring case, so a child with the exact case
  // wins over another differing only in case.
  static QTreeWidgetItem* findChild(QTreeWidgetItem* parent, const std::string& name) {
    for (int k = 0; k < parent->childCount(); ++k)
      if (str(parent->child(k)->text(0)) == name) return parent->child(k);
    std::string up = upper(name);
    for (int k = 0; k < parent->childCount(); ++k)
      if (upper(str(parent->child(k)->text(0))) == up) return parent->child(k);
    return nullptr;
  }
  void fill(QTreeWidgetItem* node) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    // Taking the children also drops the placeholder.
    qDeleteAll(node->takeChildren());
    DirChildren c = listChildren(fullPath(node), showFiles_);
    for (const std::string& d : c.dirs) {
      auto* child = add(node, d);
      // A directory with something to show gets an empty child, so it gets an expand mark before
      // it is read.
      if (hasChildren(d, showFiles_)) new QTreeWidgetItem(child);
    }
    for (const std::string& f : c.files) {
      auto* child = add(node, f);
      // Every node gets the folder icon in add; files swap it for the file icon here.
      child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
  }
  void expandAfresh(QTreeWidgetItem* node) {
    // An expanded node emits no itemExpanded, so it is refilled directly.
    if (node->isExpanded()) fill(node);
    else node->setExpanded(true);   // fills it
  }
  // Runs on every collapse, even for a directory that turned out empty.
  void placeholder(QTreeWidgetItem* node) {
    qDeleteAll(node->takeChildren());
    new QTreeWidgetItem(node);
  }
  bool showFiles_ = false;
};


class SelectDirDialog : public SwDialog {
public:
  // Help 75. The combo lists the roots from treeRoots, and the tree shows the chosen root.
  SelectDirDialog(QWidget* parent, std::string* path) : SwDialog(parent, kDlgDirectory), path_(path) {
    setHelp(75);
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    drives_ = new QComboBox(this);
    g->addWidget(labelFor(1001, drives_), 0, 0);
    drives_->setObjectName("c1016");
    roots_ = treeRoots();
    for (const std::string& r : roots_) drives_->addItem(q(r));
    g->addWidget(drives_, 0, 1);
    lay->addLayout(g);
    tree_ = new DirTreeView(this);
    lay->addWidget(labelFor(1002, tree_));
    tree_->setMinimumSize(360, 300);
    lay->addWidget(tree_, 1);
    auto* ok = okCancel(this, lay);
    connect(ok, &QPushButton::clicked, this, [this] {
      *path_ = tree_->selectedPath();
      done(1);
    });
    TreeWay way = wayTo(roots_, *path_);
    // The tree starts at the root that contains the given path, else at the first root.
    int start = way.root >= 0 ? way.root : 0;
    drives_->setCurrentIndex(start);
    tree_->displayTree(roots_[std::size_t(start)], false);
    if (!path_->empty()) tree_->setSelPath(*path_);
    // This is connected after the initial index is set, so the start does not build the tree
    // twice.
    connect(drives_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i >= 0) tree_->displayTree(roots_[std::size_t(i)], false);
    });
  }
private:
  std::string* path_;
  std::vector<std::string> roots_;
  QComboBox* drives_;
  DirTreeView* tree_;
};

// A template's picture: only a regular file of a sane size is read (a FIFO
// would make the dialog wait for a writer, a device read without end).
bool templatePicture(const std::string& path, QPixmap& pic) {
  // 8u << 20 is 8 MiB.
  constexpr std::size_t kMaxPictureBytes = 8u << 20;
  std::string bytes;
  if (path.empty() || !plat::path::readRegularFile(path, bytes, kMaxPictureBytes)) return false;
  // loadFromData picks the image format from the bytes.
  return pic.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
}

class NewProjectDialog : public SwDialog {
public:
  NewProjectDialog(QWidget* parent, char* out, int size) : SwDialog(parent, kDlgNewProject), out_(out), size_(size) {
    setHelp(222);
    auto& tb = toolbind::moduleBinding();
    std::string dir;
    // The project path becomes the proposed directory, ending in a slash.
    tb.getProjectPath(dir);
    dir = withSlash(dir);
    auto* lay = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    lay->addWidget(labelFor(1001, list_));
    list_->setObjectName("c1011");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(32, 32));
    list_->setMinimumSize(420, 150);
    lay->addWidget(list_, 1);
    auto* g = new QGridLayout;
    name_ = new QLineEdit(this);
    g->addWidget(labelFor(1002, name_), 0, 0);
    name_->setObjectName("c1012");
    name_->setMaxLength(100);
    g->addWidget(name_, 0, 1, 1, 2);
    dir_ = new QLineEdit(q(dir), this);
    g->addWidget(labelFor(1003, dir_), 1, 0);
    dir_->setObjectName("c1014");
    dir_->setMaxLength(255);
    g->addWidget(dir_, 1, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName("c1013");
    // Not auto-default, so the browse button does not take the default role when it gets the
    // focus.
    browse->setAutoDefault(false);
    g->addWidget(browse, 1, 2);
    lay->addLayout(g);
    ok_ = okCancel(this, lay);
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(browse, &QPushButton::clicked, this, [this] { chooseDirectory(); });

    std::string ini;
    // Templates are loaded only when getTemplatesIni answers 1. Otherwise the list stays empty,
    // and OK stays disabled since no template can be selected.
    if (tb.getTemplatesIni(ini) == 1) {
      tb.getTemplatePath(templateDir_);
      if (LoadTemplates(ini, templateDir_, templates_)) fillView();
    }
    name_->setText(q(suggestProjectName(dir, text(kUntitled), text(kProjectExt))));
    enableOk();
    // The typed text is upper-cased with the caret kept. Forbidden characters only warn here; onOk
    // checks the name again.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
      // Names are upper case.
      int caret = name_->cursorPosition();
      name_->setText(t.toUpper());
      name_->setCursorPosition(caret);
      if (t.contains(QRegularExpression(QStringLiteral("[*:?\\\\/]")))) message(kBadProjectName);
    });
    connect(name_, &QLineEdit::textChanged, this, [this] { enableOk(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { enableOk(); });
  }
private:
  void fillView() {
    for (std::size_t n = 0; n < templates_.items.size(); ++n) {
      const Template& t = templates_.items[n];
      auto* item = new QListWidgetItem(q(t.shown()), list_);
      // Each item keeps its index into templates_.items, which selected reads back.
      item->setData(Qt::UserRole, int(n));
      QPixmap pic;
      // Pictures are scaled to 32 × 32 keeping their aspect ratio; a missing or unreadable one
      // leaves the item without an icon.
      if (templatePicture(t.icon, pic)) item->setIcon(QIcon(pic.scaled(32, 32, Qt::KeepAspectRatio)));
      if (int(n) == templates_.defaultIndex) item->setSelected(true);
    }
  }
  const Template* selected() const {
    auto items = list_->selectedItems();
    if (items.isEmpty()) return nullptr;
    return &templates_.items[std::size_t(items[0]->data(Qt::UserRole).toInt())];
  }
  // OK needs both a name and a selected template.
  void enableOk() { ok_->setEnabled(!name_->text().isEmpty() && selected()); }
  void chooseDirectory() {
    std::string path = withoutSlash(str(dir_->text()));
    std::string* answer = &path;
    // The factory ignores the parent it is given and makes this dialog the parent. The chosen path
    // arrives through answer.
    int r = run(0, kDlgDirectory, [answer, this](QWidget*) { return new SelectDirDialog(this, answer); });
    // Only OK changes the directory edit, which gets its slash back.
    if (r == 1) dir_->setText(q(withSlash(path)));
  }
  // The steps run in order: template, name, directory creation, template copy, answer. Each
  // failing step keeps the dialog open.
  void onOk() {
    const Template* t = selected();
    std::string full = t ? GetTemplateFullDir(templateDir_, *t) : "";
    if (full.empty()) {
      message(kNoTemplate);
      return;
    }
    std::string name = upper(str(name_->text())), dir = str(dir_->text());
    if (!isValidProjectName(name)) {
      message(kBadProjectName);
      return;
    }
    if (!sw_CreatePath(dir)) {
      message(kDirNotCreated);
      return;
    }
    bool cancelled = false;
    if (!copyTemplate(full, dir, t->dir, name, dialogSay(), &cancelled)) {
      // When copying ends by the user's cancel, the focus goes to the name so that another can be
      // typed.
      if (cancelled) name_->setFocus();
      return;
    }
    if (out_ && size_ > 0) {
      // The path is the directory with a slash, the upper-case name and the upper-cased project
      // extension: "/p" and "DEMO" with an extension ".x" give "/p/DEMO.X".
      std::string path = withSlash(dir) + name + upper(text(kProjectExt));
      // The path needs room for its terminator. When it does not fit, the project is already
      // copied, but the dialog stays open.
      if (path.size() + 1 > std::size_t(size_)) {
        message(kPathTooLong);
        return;
      }
      std::memcpy(out_, path.c_str(), path.size() + 1);
    }
    done(1);
  }
  char* out_;
  int size_;
  std::string templateDir_;
  TemplateList templates_;
  QListWidget* list_;
  QLineEdit *name_, *dir_;
  QPushButton* ok_;
};

} // namespace

} // namespace sw

using namespace sw;

ZERLO_EXPORT int SW05_CallNewProjectDlg(SwWindow owner, char* path, int size) {
  return run(owner, kDlgNewProject, [=](QWidget* parent) { return new NewProjectDialog(parent, path, size); });
}
