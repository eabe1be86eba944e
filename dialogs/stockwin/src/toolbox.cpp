// The toolbox, its flat block buttons, the subprogram picture and the drag
// of blocks onto worksheets.
#include "toolbox.h"

#include "core.h"
#include "dirtree.h"
#include "frame.h"
#include "texts.h"

#include "dialogkit/qtkit.h"
#include "display/qt_device.h"
#include "platform/export.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>

#include <cstring>

namespace sw {

namespace {

// Pixels equal to this colour in RGB, whatever their alpha, become fully transparent in
// resourceImage, because the comparison ORs in an opaque alpha before matching.
constexpr QRgb kTransparent = 0xFFC800C8;  // RGB(200, 0, 200)
// Size of the subprogram picture's sunken frame; layoutControls centres it at y 28 and insets the
// picture window by 2 on each side, giving 126 x 66.
constexpr int kFrameW = 130, kFrameH = 70;

// A resource picture of the library, the transparent colour made transparent.
QImage resourceImage(unsigned id, bool transparent) {
  QImage img = kit::resourceImage(resources(), id);
  if (img.isNull()) return {};
  // Converted to 32-bit ARGB so each scan line can be read as an array of QRgb and an alpha of 0
  // written into it.
  img = img.convertToFormat(QImage::Format_ARGB32);
  if (transparent)
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((row[x] | 0xFF000000u) == kTransparent) row[x] = 0;
    }
  return img;
}

// The insertion cursor of a state: the library's cursor picture, else a cross.
QCursor insertionCursorOf(unsigned id) {
  // Cursor id 0 yields the plain arrow and a picture that fails to load yields a cross. Otherwise
  // the picture itself is the cursor with its hot spot at its centre, e.g. a 32 x 32 image puts
  // the hot spot at (16, 16).
  if (id == 0) return QCursor(Qt::ArrowCursor);
  QImage img = resourceImage(id, true);
  if (img.isNull()) return QCursor(Qt::CrossCursor);
  return QCursor(QPixmap::fromImage(img), img.width() / 2, img.height() / 2);
}

// The Text block's comment font at a height in pixels: the platform's sans-serif.
QFont commentFont(int height) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setStyleHint(QFont::SansSerif);
  // Clamped to at least one pixel, since a small zoom makes the scaled height 0: int(18 * 0.05) is
  // 0.
  f.setPixelSize(std::max(1, height));
  return f;
}

// The widget's rectangle in screen coordinates: its top-left corner mapped to global, with its own
// width and height; begin derives the drag window's box from it.
Box globalBox(const QWidget* w) {
  QPoint g = w->mapToGlobal(QPoint(0, 0));
  return {g.x(), g.y(), w->width(), w->height()};
}

// Starts at the parent, not the widget itself, and returns the nearest Toolbox ancestor; null for
// a null widget or one outside any toolbox.
Toolbox* toolboxOf(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* t = dynamic_cast<Toolbox*>(p)) return t;
  return nullptr;
}

// The Input and Output connector picture: a green box with a mark and a stub.
void drawConnector(QPainter& p, int kind, float z) {
  // Polyline points in unzoomed units; each is offset by 4 in x and y and then multiplied by the
  // zoom, so at zoom 2 the point (19, 0) lands at (46, 8).
  static const int pts[][2] = {{0, 0},   {19, 0},  {19, 19}, {0, 19},  {0, 0},  {0, 1},  {18, 1}, {18, 18},
                               {1, 18},  {1, 0},   {0, 0},   {19, 0},  {17, 0}, {17, 18}, {19, 19}, {0, 19},
                               {0, 0},   {0, 1},   {2, 2},   {10, 10}, {17, 3}, {17, 2},  {9, 10}, {2, 3}};
  QPolygon line;
  for (auto& pt : pts) line << QPoint(int(float(pt[0] + 4) * z), int(float(pt[1] + 4) * z));
  p.setPen(QPen(QColor(0, 128, 0), 1));
  p.drawPolyline(line);
  // The stub is a vertical line at x 13 x zoom, 4 x zoom long. Kind 14 (the Input block) puts it
  // below the box, starting at 24 x zoom; any other kind puts it at the top, from 0.
  int x = int(13 * z);
  if (kind == 14) p.drawLine(x, int(24 * z), x, int(24 * z) + int(4 * z));
  else p.drawLine(x, 0, x, int(4 * z));
}

} // namespace

// ---- the drag window ----

DragWindow::DragWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Shown without activation, so the drag window does not take activation from the window the drag
  // began in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName("SW12_BLOCKINSERTWND");
}

// Releases what setNames built: the block first, then the picture holding it, each only if the
// service table provides the call.
DragWindow::~DragWindow() {
  const ServiceFunctionTable& t = services().table();
  if (block_ && t.removeBlock) t.removeBlock(picture_, block_);
  if (picture_ && t.freePicture) t.freePicture(picture_);
}

void DragWindow::setNames(const std::string& name, const std::string& library) {
  const ServiceFunctionTable& t = services().table();
  name_ = name;
  library_ = library;
  // The previous built-in kind and library block are dropped first, so new names never leave the
  // old block in the picture.
  builtIn_ = 0;
  if (block_ && t.removeBlock) t.removeBlock(picture_, block_);
  block_ = nullptr;
  // An empty name or library leaves the window blank; update still repaints it.
  if (name_.empty() || library_.empty()) return update();
  // Standard-library blocks named by strings 5077, 5078 and 5079 are drawn here rather than by the
  // picture service, with builtIn_ set to the matching string numbers 13, 14 and 15; any other
  // standard-library name draws nothing.
  if (library_ == text(kLibStandard)) {
    if (name_ == text(5077)) builtIn_ = 13;
    else if (name_ == text(5078)) builtIn_ = 14;
    else if (name_ == text(5079)) builtIn_ = 15;
  } else {
    // Other libraries: a picture is created once (argument 1) and kept across calls, and the block
    // is placed at (4, 4) in it.
    if (!picture_ && t.createPicture) picture_ = t.createPicture(1);
    if (picture_ && t.addBlock) {
      BlockDropRecord r{name_.c_str(), library_.c_str(), 4, 4};
      block_ = t.addBlock(picture_, &r);
    }
  }
  update();
}

void DragWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  float z = services().zoom();
  const ServiceFunctionTable& t = services().table();
  // A service-drawn block comes first: it is rendered into an off-screen RGB image at the current
  // zoom and copied to the window, and the built-in drawing below is skipped.
  if (picture_ && block_) {
    if (t.drawPicture && width() > 0 && height() > 0) {
      QImage img(size(), QImage::Format_RGB32);
      img.fill(Qt::white);
      {
        disp::QtDevice dev(&img);
        PictureDrawParams params{0, static_cast<disp::Device*>(&dev), z};
        t.drawPicture(picture_, &params);
      }
      p.drawImage(0, 0, img);
    }
    return;
  }
  if (builtIn_ == 13) {
    // The Text block shows string 13 in the comment font at 18 x zoom pixels, with its baseline
    // one ascent below the 4 x zoom margin.
    p.setFont(commentFont(int(18 * z)));
    p.setPen(Qt::black);
    QFontMetrics fm(p.font());
    p.drawText(QPoint(int(4 * z), int(4 * z) + fm.ascent()), q(text(13)));
  } else if (builtIn_ == 14 || builtIn_ == 15) {
    drawConnector(p, builtIn_, z);
  }
}

// ---- the drag protocol ----

DragSource::~DragSource() { delete drag_; }

// Looked up on each call by walking the widget's parents, so no toolbox pointer is stored.
Toolbox* DragSource::toolbox() const { return toolboxOf(self_); }

// Starts a drag, or re-anchors a running one. The window is made only once, placed by dragBox from
// the source's screen box, the block size and the zoom; a size that is not positive refuses the
// start with false. The override cursor is pushed at most once, tracked by cursorSet_, so
// endDrag's single restore balances it.
bool DragSource::begin(const QPoint& local, const std::string& name, const std::string& library, int w, int h) {
  Toolbox* box = toolbox();
  if (!drag_) {
    if (w <= 0 || h <= 0) return false;
    box_ = dragBox(globalBox(self_), w, h, services().zoom());
    drag_ = new DragWindow;
    drag_->setNames(name, library);
    drag_->setGeometry(box_.x, box_.y, box_.w, box_.h);
    drag_->show();
    drag_->raise();
  }
  if (!cursorSet_ && box) {
    QApplication::setOverrideCursor(insertionCursorOf(box->insertionCursor()));
    cursorSet_ = true;
  }
  // The press point anchors later moves; the last position is set far outside the widget, so the
  // first dragTo moves the window.
  press_ = local;
  last_ = QPoint(-1000, -1000);
  return true;
}

// Moves the window by the pointer's offset from the press point: with the box at (300, 200), a
// press at (10, 5) and the pointer at (40, 25), the window goes to (330, 220). A repeated position
// does nothing.
void DragSource::dragTo(const QPoint& local) {
  if (!drag_ || local == last_) return;
  drag_->move(box_.x + local.x() - press_.x(), box_.y + local.y() - press_.y());
  last_ = local;
}

// Restores the cursor only if begin set it, and deletes the drag window; with no drag running only
// the null delete happens.
void DragSource::endDrag() {
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
  delete drag_;
  drag_ = nullptr;
}

void DragSource::drop(const QPoint& global, const std::string& name, const std::string& library) {
  if (!drag_) {
    endDrag();
    return;
  }
  // The release point is turned into source-local coordinates for dropPosition below.
  QPoint local = self_->mapFromGlobal(global);
  endDrag();
  Toolbox* box = toolbox();
  // An empty name or library inserts nothing, though the drag has already ended.
  if (name.empty() || library.empty()) return;
  // Released over the toolbox itself: nothing is inserted.
  if (box && box->frameGeometry().contains(global)) return;
  const ServiceFunctionTable& t = services().table();
  BlockDropRecord r{name.c_str(), library.c_str(), 0, 0};
  // In drop-at-cursor mode the screen point itself goes to the service. Otherwise dropPosition
  // turns the drag box, press point, release point and zoom into the coordinates handed to
  // dropPlaced.
  if (box && box->dropAtCursor()) {
    r.x = global.x();
    r.y = global.y();
    if (t.dropAtCursor) t.dropAtCursor(&r);
    return;
  }
  int x = 0, y = 0;
  dropPosition(box_, press_.x(), press_.y(), local.x(), local.y(), services().zoom(), x, y);
  r.x = x;
  r.y = y;
  if (t.dropPlaced) t.dropPlaced(&r);
}

// ---- the flat buttons ----

FlatButton::FlatButton(QWidget* parent, int index) : QWidget(parent), DragSource(this) {
  // Object name is 1030 plus the index, e.g. c1032 for index 2.
  setObjectName(QStringLiteral("c%1").arg(1030 + index));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // A child label with the ToolTip flag serves as the button's own tip window; mouseMoveEvent
  // shows it and setState hides it unless told to keep it.
  tip_ = new QLabel(this, Qt::ToolTip);
  tip_->setObjectName("tooltip");
  tip_->setMargin(1);
  tip_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black; background: #ffffe1; color: black; }"));
  tip_->hide();
}

FlatButton::~FlatButton() = default;

// The block name and library are looked up as texts once here; tooltip_ keeps the string number
// and is looked up again on each show or paint.
void FlatButton::setup(const ButtonSetup& s) {
  bitmap_ = s.bitmap;
  name_ = text(s.blockName);
  library_ = text(s.library);
  tooltip_ = s.tooltip;
  // The tip is the button's name for accessibility (and scripted drags).
  setAccessibleName(q(text(tooltip_)).trimmed());
  tip_->hide();
  update();
}

// Every state change comes through here. A disabled button is forced cold, unpressed and without
// tip; turning hot takes the focus; turning cold also clears pressed. Each change repaints.
void FlatButton::setState(bool hot, bool pressed, bool keepTip) {
  if (!isEnabled()) hot = pressed = keepTip = false;
  if (hot && !hot_) {
    hot_ = true;
    setFocus();
    update();
  } else if (!hot && hot_) {
    hot_ = pressed_ = false;
    update();
  }
  if (pressed != pressed_) {
    pressed_ = pressed;
    update();
  }
  if (!keepTip) tip_->hide();
}

// The pointer over the button while the toolbox or its parent (the main
// window) is active: the button becomes hot and takes the focus. The window
// system gives no focus to a widget of a window that is not active, so the
// hot state is set here and does not wait for a focus event that would come
// only while the toolbox itself is active. While no window of the program
// is active (another program is) the button stays as it is.
void FlatButton::enterEvent(QEnterEvent*) {
  Toolbox* box = toolbox();
  QWidget* active = QApplication::activeWindow();
  if (box && active && (active == box || active == box->parentWidget())) setState(true, false, true);
}
// While pressed, leaving the button keeps it hot, so a drag that leaves the button keeps going.
void FlatButton::leaveEvent(QEvent*) {
  if (!pressed_) setState(false, false, false);
}
void FlatButton::focusInEvent(QFocusEvent*) { setState(true, false, true); }
// Losing the focus while a drag runs keeps the button hot.
void FlatButton::focusOutEvent(QFocusEvent*) {
  if (!dragging()) setState(false, false, false);
}
// Disabling drops hot and pressed; either direction repaints, since a disabled button draws no
// picture.
void FlatButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    if (!isEnabled()) setState(false, false, false);
    update();
  }
  QWidget::changeEvent(e);
}

// The block's size to drag, in unzoomed units: Text is measured from string 13 in an 18-pixel
// comment font, other standard-library blocks are 20 x 20, and library blocks are measured by the
// service. False means no usable size.
bool FlatButton::blockSize(int& w, int& h) {
  w = h = 0;
  if (library_ == text(kLibStandard)) {
    if (name_ == text(5077)) {
      QFontMetrics fm(commentFont(18));
      w = fm.horizontalAdvance(q(text(13)));
      h = fm.height();
      return w > 0 && h > 0;
    }
    w = h = 20;
    return true;
  }
  return measureBlock(services().table(), name_.c_str(), library_.c_str(), w, h);
}

// A left press presses the button, then starts a drag if the toolbox allows it. A running drag
// needs no new size; a failed measure or begin unpresses the button and reports the block as not
// found, with its name and library.
void FlatButton::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled() || e->button() != Qt::LeftButton) return;
  setState(true, true, false);
  Toolbox* box = toolbox();
  if (!box || !box->dragEnabled()) return;
  int w = 0, h = 0;
  bool sized = dragging() || blockSize(w, h);
  if (!sized || !begin(e->position().toPoint(), name_, library_, w, h)) {
    setState(true, false, false);
    messageTwoStrings(kBlockNotFound, name_.c_str(), library_.c_str(), 0);
  }
}

// With the left button held during a drag the window follows the pointer. Otherwise a hot button
// shows its tip once, its text cut of trailing spaces and centred under the button, 1 pixel down
// and right; a tip of only spaces shows nothing.
void FlatButton::mouseMoveEvent(QMouseEvent* e) {
  if ((e->buttons() & Qt::LeftButton) && dragging()) {
    dragTo(e->position().toPoint());
    return;
  }
  if (hot_ && tooltip_ && !tip_->isVisible()) {
    std::string t = text(tooltip_);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    if (t.empty()) return;
    tip_->setText(q(t));
    tip_->adjustSize();
    QPoint at = mapToGlobal(QPoint(width() / 2 - tip_->width() / 2, height())) + QPoint(1, 1);
    tip_->move(at);
    tip_->show();
  }
}

// Every left release goes to drop, which only ends things when no drag started.
void FlatButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  setState(true, false, false);
  drop(e->globalPosition().toPoint(), name_, library_);
}

// An enabled button shows its picture stretched to the whole rectangle, or its tooltip text
// wrapped when the picture is missing; a disabled one shows only the button colour.
void FlatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Button));
  if (isEnabled()) {
    QImage img = resourceImage(bitmap_, true);
    if (!img.isNull()) {
      p.drawImage(r, img);
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, q(text(tooltip_)));
    }
  }
  // A frame is drawn only when hot or pressed: light top and left with dark right and bottom look
  // raised, and swapped colours look sunk while pressed.
  if (!isEnabled() || (!hot_ && !pressed_)) return;
  QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  QColor first = pressed_ ? shadow : light, second = pressed_ ? light : shadow;
  int l = 0, t = 0, rr = width() - 1, b = height() - 1;
  p.setPen(first);
  p.drawLine(l, b, l, t);
  p.drawLine(l, t, rr, t);
  p.setPen(second);
  p.drawLine(rr, t, rr, b);
  p.drawLine(rr, b, l, b);
}

// ---- the picture window ----

PictureWindow::PictureWindow(QWidget* parent) : QWidget(parent), DragSource(this) {
  // The picture is made here with argument 0; setNames creates one only if this failed.
  setObjectName("c1023");
  const ServiceFunctionTable& t = services().table();
  if (t.createPicture) picture_ = t.createPicture(0);
}

// endDrag first restores the cursor and removes any drag window; then the block and picture are
// released, block first.
PictureWindow::~PictureWindow() {
  endDrag();
  const ServiceFunctionTable& t = services().table();
  if (block_ && t.removeBlock) t.removeBlock(picture_, block_);
  if (picture_ && t.freePicture) t.freePicture(picture_);
}

void PictureWindow::setNames(const std::string& name, const std::string& library) {
  const ServiceFunctionTable& t = services().table();
  // The name is cut to kNameChars, the same cut the toolbox applies to its list names.
  name_ = name.substr(0, kNameChars);
  library_ = library;
  if (picture_) {
    if (block_ && t.removeBlock) t.removeBlock(picture_, block_);
  } else if (t.createPicture) {
    picture_ = t.createPicture(0);
  }
  block_ = nullptr;
  // A block is added at (4, 4) only when picture, name and library all exist; otherwise the window
  // paints white.
  if (picture_ && !name_.empty() && !library_.empty() && t.addBlock) {
    BlockDropRecord r{name_.c_str(), library_.c_str(), 4, 4};
    block_ = t.addBlock(picture_, &r);
  }
  update();
}

void PictureWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const ServiceFunctionTable& t = services().table();
  int w = 0, h = 0;
  // Only white is painted unless the block's extents can be measured.
  if (!picture_ || !block_ || !t.blockExtents || !t.blockExtents(picture_, block_, &w, &h)) return;
  // pictureFit gives the scale and offset that fit the block into the window; the image covers the
  // block plus 10 units at that scale, e.g. a 90 x 40 block at scale 0.5 gives a 50 x 25 image.
  PictureFit fit = pictureFit(width(), height(), w, h);
  int iw = int((w + 10) * fit.scale), ih = int((h + 10) * fit.scale);
  if (iw <= 0 || ih <= 0) return;
  QImage img(iw, ih, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (t.drawPicture) {
    disp::QtDevice dev(&img);
    PictureDrawParams params{0, static_cast<disp::Device*>(&dev), float(fit.scale)};
    t.drawPicture(picture_, &params);
  }
  p.drawImage(fit.x, fit.y, img);
}

void PictureWindow::mousePressEvent(QMouseEvent* e) {
  Toolbox* box = toolbox();
  if (e->button() != Qt::LeftButton || !box || !box->dragEnabled()) return;
  const ServiceFunctionTable& t = services().table();
  int w = 0, h = 0;
  bool sized = picture_ && block_ && t.blockExtents && t.blockExtents(picture_, block_, &w, &h);
  // Without a running drag, the press must measure the block and begin a drag, or the block is
  // reported missing. With a drag already running, begin only re-anchors it and ignores the size.
  if (!dragging() && (!sized || !begin(e->position().toPoint(), name_, library_, w, h))) {
    messageTwoStrings(kBlockNotFound, name_.c_str(), library_.c_str(), 0);
    return;
  }
  if (dragging()) begin(e->position().toPoint(), name_, library_, w, h);
}

void PictureWindow::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) dragTo(e->position().toPoint());
}

void PictureWindow::mouseReleaseEvent(QMouseEvent* e) {
  // Every left release goes to drop, which only ends things when no drag started.
  if (e->button() == Qt::LeftButton) drop(e->globalPosition().toPoint(), name_, library_);
}

// ---- the toolbox ----

Toolbox::Toolbox(QWidget* parent, std::uint32_t parentId, const SwInsertBoxAttribs* a, NameNode* const* names,
                 int state)
    : QDialog(parent, Qt::Tool), parentId_(parentId) {
  setObjectName("SW_TOOLBOX");
  if (auto caption = resources().dialogText(kDlgToolbox, 0)) setWindowTitle(q(*caption));
  setModal(false);
  setMinimumSize(kToolboxMinWidth, kToolboxMinHeight);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("c1020");
  tabs_->setUsesScrollButtons(false);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);   // each tab as wide as its text: the last one keeps its right edge
  tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
  tabs_->addTab(q(text(kTabBlocks)));
  // Tab data carries the page number that showPage reads, whatever the tabs' order.
  tabs_->setTabData(0, 0);
  tabs_->addTab(q(text(kTabMacros)));
  tabs_->setTabData(1, 1);
  // One button per index; buttonSetup gives its content, and setState at the end decides whether
  // it is enabled.
  for (int k = 0; k < kToolboxButtons; ++k) {
    auto* b = new FlatButton(this, k);
    b->setup(buttonSetup(k));
    buttons_.push_back(b);
  }
  frame_ = new QFrame(this);
  frame_->setObjectName("c1021");
  frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame_->resize(kFrameW, kFrameH);
  picture_ = new PictureWindow(this);
  list_ = new QListWidget(this);
  list_->setObjectName("c1022");
  // The list mirrors names_, sorted once here; addName and renameName keep that order.
  names_ = listNames(names);
  sw_SortStrings(names_);
  fillList();
  resize(kToolboxMinWidth, kToolboxMinHeight);
  // The native window first, so that its frame is known when a stored size is
  // taken.
  winId();
  // A stored place is used only if validPosition accepts it for the screen's available size.
  // Otherwise the box is put at the parent frame's lower right, its outer corner 236 and 327
  // pixels in from the right and bottom edges.
  if (a && validPosition(*a, screen()->availableGeometry().width(), screen()->availableGeometry().height())) {
    applyPosition(*a);
  } else if (parent) {
    // Without a stored place: the lower right corner of the frame, on the screen.
    QRect pr = parent->frameGeometry();
    placeOuter(QRect(pr.right() + 1 - 236, pr.bottom() + 1 - 327, width(), height()));
  }
  // Selection, picture and page are restored before the connections below, so these steps run no
  // handlers; showPage is then called directly.
  if (a && a->name) selectName(a->name);
  refreshPicture();
  if (a && (a->page == 0 || a->page == 1)) tabs_->setCurrentIndex(a->page);
  connect(tabs_, &QTabBar::currentChanged, this, [this] { showPage(); });
  // The picture follows the selected entry. A click makes the row current
  // before it selects it: the selection, not the current row, is what counts.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { refreshPicture(); });
  showPage();
  // Applied last, once every button exists to be enabled or disabled.
  setState(state);
}

Toolbox::~Toolbox() = default;

void Toolbox::fillList() {
  // Signals are blocked, so clearing and refilling never run refreshPicture.
  QSignalBlocker block(list_);
  list_->clear();
  for (const std::string& n : names_) list_->addItem(q(n));
}

// A drag may start only when both the box and its parent window are enabled.
bool Toolbox::dragEnabled() const { return isEnabled() && (!parentWidget() || parentWidget()->isEnabled()); }

// The attributes hold the window's outer rectangle, frame included (what
// getAttribs reads): the position places the frame and the size is the
// frame's, so a box saved and restored keeps its place and size exactly.
void Toolbox::applyPosition(const SwInsertBoxAttribs& a) { placeOuter(QRect(a.x, a.y, a.width, a.height)); }

// Turns an outer rectangle into an inner size by taking off the current frame, lets minimumSize
// enforce the box's minimum, then moves and clamps to the screen. With a 10 x 30 frame, outer 300
// x 400 gives inner 290 x 370.
void Toolbox::placeOuter(QRect outer) {
  const QSize frame = frameGeometry().size() - size();
  Box m = sw::minimumSize(outer.width() - frame.width(), outer.height() - frame.height());
  resize(m.w, m.h);
  move(outer.topLeft());
  keepOnScreen();
  // A window manager puts its frame around the window only after the window
  // shows, and tells its size later still: until then the frame counts as
  // nothing, and the rectangle is placed again once it is known (or the box
  // would grow by the frame at each show, and the grown size be stored).
  if (frame.isEmpty()) pendingOuter_ = outer;
  else pendingOuter_.reset();
}

void Toolbox::placePendingOuter() {
  // Acts only once the window is shown and has a frame. The pending rectangle is cleared before
  // placing again, and placeOuter leaves it cleared, since the frame is then known.
  if (!pendingOuter_ || !isVisible() || frameGeometry().size() == size()) return;
  const QRect outer = *pendingOuter_;
  pendingOuter_.reset();
  placeOuter(outer);
}

// Clamps the outer rectangle into the available area of the parent's screen, or its own: x =
// max(left, min(x, right + 1 - width)). In a 1920-wide area a 300-wide box at x 1800 goes to 1620;
// a box wider than the area goes to the left edge.
void Toolbox::keepOnScreen() {
  QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const QRect r(pos(), size() + frame);
  const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width()));
  const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()));
  if (x != r.left() || y != r.top()) move(x, y);
}

void Toolbox::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  placePendingOuter();
  // The window system need not tell the window when it knows the frame:
  // it is asked again until it does, for up to 30 s. A window manager that
  // is slow to frame the box (a busy machine) must not leave it at the
  // outer size as its inner one: it would hang off the screen by the frame,
  // jump to its place at the next activation (Alt+Tab) and be stored grown.
  if (pendingOuter_) framePolls_ = 600;
  // 600 polls at 50 ms make the 30 s; the timer is created once and restarted at every show that
  // still has polls left.
  if (framePolls_ && !frameTimer_) {
    frameTimer_ = new QTimer(this);
    frameTimer_->setInterval(50);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
      placePendingOuter();
      // Stops once the rectangle is placed or the polls run out.
      if (!pendingOuter_ || --framePolls_ <= 0) frameTimer_->stop();
    });
  }
  if (framePolls_) frameTimer_->start();
}

bool Toolbox::event(QEvent* e) {
  const bool done = QDialog::event(e);
  // The window system reports the frame with a move or a resize of the window.
  switch (e->type()) {
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::WindowActivate:
  case QEvent::UpdateRequest:
    // The re-placement is queued, so placeOuter's resize and move run after this event has been
    // handled rather than inside it.
    if (pendingOuter_ && isVisible() && frameGeometry().size() != size())
      QMetaObject::invokeMethod(this, [this] { placePendingOuter(); }, Qt::QueuedConnection);
    break;
  default: break;
  }
  return done;
}

void Toolbox::showPage() {
  // The page is the current tab's data, 0 with no current tab; page 0 shows the buttons, page 1
  // the frame, the picture and the list.
  page_ = tabs_->currentIndex() >= 0 ? tabs_->tabData(tabs_->currentIndex()).toInt() : 0;
  for (FlatButton* b : buttons_) b->setVisible(page_ == 0);
  frame_->setVisible(page_ == 1);
  picture_->setVisible(page_ == 1);
  list_->setVisible(page_ == 1);
  layoutControls();
}

// Lays out all controls, hidden or not: a 24-pixel tab strip across the top, the buttons at
// buttonBox places for this size, the frame centred below the tabs, and the list where listBox
// puts it for the frame's height.
void Toolbox::layoutControls() {
  int W = width(), H = height();
  tabs_->setGeometry(0, 0, W, 24);
  for (int i = 0; i < kToolboxButtons; ++i) {
    Box b = buttonBox(i, W, H);
    buttons_[std::size_t(i)]->setGeometry(b.x, b.y, b.w, b.h);
  }
  frame_->setGeometry((W - kFrameW) / 2, 28, kFrameW, kFrameH);
  picture_->setGeometry(frame_->x() + 2, 30, kFrameW - 4, kFrameH - 4);
  Box l = listBox(W, H, kFrameH);
  list_->setGeometry(l.x, l.y, l.w, l.h);
}

void Toolbox::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  layoutControls();
}

void Toolbox::refreshPicture() {
  // Only a current row that is also selected counts; its picture is always taken from the project
  // library, string 5091. Without one the picture is cleared.
  QListWidgetItem* sel = list_->currentItem();
  if (sel && sel->isSelected()) picture_->setNames(str(sel->text()), text(kLibProject));
  else picture_->setNames({}, {});
}

// Does what the constructor does with stored attributes, but a rejected position is just ignored
// and showPage runs even if the page did not change; any non-null record returns 1.
int Toolbox::setAttribs(const SwInsertBoxAttribs* a) {
  if (!a) return 0;
  if (validPosition(*a, screen()->availableGeometry().width(), screen()->availableGeometry().height()))
    applyPosition(*a);
  if (a->name) selectName(a->name);
  refreshPicture();
  if (a->page == 0 || a->page == 1) tabs_->setCurrentIndex(a->page);
  showPage();
  return 1;
}

// The record is cleared first, then given the outer frame rectangle and the page. The name, if
// any, is a new[] copy the caller releases with SW10_FreeInsertBoxDlgAttribs.
int Toolbox::getAttribs(SwInsertBoxAttribs* a) const {
  if (!a) return 0;
  *a = SwInsertBoxAttribs{};
  QRect r = frameGeometry();
  a->x = r.x();
  a->y = r.y();
  a->width = r.width();
  a->height = r.height();
  a->page = page_;
  QListWidgetItem* sel = list_->currentItem();
  if (sel && sel->isSelected() && !sel->text().isEmpty()) {
    std::string n = str(sel->text());
    a->name = new char[n.size() + 1];
    std::memcpy(a->name, n.c_str(), n.size() + 1);
  }
  return 1;
}

// Inserts the cut name at its sorted place in both names_ and the list, with list signals blocked;
// an empty cut name is refused.
bool Toolbox::addName(const std::string& name) {
  std::string n = name.substr(0, kNameChars);
  if (n.empty()) return false;
  std::size_t pos = sortedPosition(names_, n);
  names_.insert(names_.begin() + std::ptrdiff_t(pos), n);
  QSignalBlocker block(list_);
  list_->insertItem(int(pos), q(n));
  return true;
}

// renameEntry updates names_ and the selected index; the list is rebuilt and the row set again
// silently. The picture is refreshed only if a row was selected before and the row now selected
// holds the cut new name.
bool Toolbox::renameName(const std::string& oldName, const std::string& newName) {
  int selected = list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
  int before = selected;
  if (!renameEntry(names_, selected, oldName, newName)) return false;
  fillList();
  if (selected >= 0) {
    QSignalBlocker block(list_);
    list_->setCurrentRow(selected);
  }
  if (before >= 0 && selected >= 0 && names_[std::size_t(selected)] == newName.substr(0, kNameChars))
    refreshPicture();
  return true;
}

// Matches the cut name by prefix through findPrefix; no match or an empty name clears both the
// selection and the current row. Signals are blocked, so the single refreshPicture afterwards is
// the only update.
void Toolbox::selectName(const std::string& name) {
  std::string n = name.substr(0, kNameChars);
  int i = n.empty() ? -1 : findPrefix(names_, n);
  {
    QSignalBlocker block(list_);
    if (i < 0) {
      list_->clearSelection();
      list_->setCurrentRow(-1);
    } else {
      list_->setCurrentRow(i);
    }
  }
  refreshPicture();
}

void Toolbox::updateSelection() {
  // The picture window's block is set to null through setBlock before the picture is rebuilt from
  // the selection.
  picture_->setBlock(nullptr);
  refreshPicture();
}

void Toolbox::setState(int state) {
  // Unknown states and the current one are ignored; otherwise the rule decides whether the whole
  // box and each button are enabled.
  StateRule r = stateRule(state);
  if (!r.known || state == state_) return;
  state_ = state;
  setEnabled(r.window);
  for (int k = 0; k < kToolboxButtons; ++k) {
    FlatButton* b = buttons_[std::size_t(k)];
    b->setEnabled(r.buttonEnabled(k));
    b->update();
  }
}

// F1 opens help for context 5; Return and Enter are swallowed so QDialog's default-button handling
// never runs.
void Toolbox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    helpByContext(5);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

// Esc or the close box: the main program is told and hides the window.
void Toolbox::reject() { kit::postWindowMessage(parentId_, SW_WM_INSERTBOX_CLOSED, 2, 0); }

// The close is refused and reported like Esc, so the window stays until the main program acts on
// the message.
void Toolbox::closeEvent(QCloseEvent* e) {
  e->ignore();
  reject();
}

} // namespace sw

using namespace sw;

namespace {
// Handles are the toolbox cast to QDialog*; this undoes that cast.
Toolbox* box(void* handle) { return static_cast<Toolbox*>(static_cast<QDialog*>(handle)); }
} // namespace

ZERLO_EXPORT void* SW10_CreateInsertBoxDlg(SwWindow parent, const SwInsertBoxAttribs* a, NameNode** names,
                                           int state) {
  // Widgets can only be made on the GUI thread; from any other thread null is returned and nothing
  // is built.
  if (!kit::onGuiThread()) return nullptr;
  // The parent window's id is kept for the close message posted by reject.
  auto* t = new Toolbox(kit::widgetOf(parent), parent, a, names, state);
  t->show();
  return static_cast<QDialog*>(t);
}

ZERLO_EXPORT void SW10_DestroyInsertBoxDlg(void* handle) { destroyWindowObject(handle); }

ZERLO_EXPORT int SW10_SetInsertBoxDlgAttribs(void* handle, const SwInsertBoxAttribs* a) {
  return handle ? box(handle)->setAttribs(a) : 0;
}
ZERLO_EXPORT int SW10_GetInsertBoxDlgAttribs(void* handle, SwInsertBoxAttribs* a) {
  return handle ? box(handle)->getAttribs(a) : 0;
}
// Frees the name copied by getAttribs and resets the record, so a second call finds a null name.
ZERLO_EXPORT void SW10_FreeInsertBoxDlgAttribs(SwInsertBoxAttribs* a) {
  if (!a) return;
  delete[] a->name;
  *a = SwInsertBoxAttribs{};
}
ZERLO_EXPORT void SW10_AddInsertBoxUPName(void* handle, const char* name) {
  if (handle && name) box(handle)->addName(name);
}
ZERLO_EXPORT void SW10_RenameInsertBoxUPName(void* handle, const char* oldName, const char* newName) {
  if (handle && oldName && newName) box(handle)->renameName(oldName, newName);
}
// A null name counts as empty and clears the selection; any non-null handle returns 1.
ZERLO_EXPORT int SW10_SelectInsertBoxUPName(void* handle, const char* name) {
  if (!handle) return 0;
  box(handle)->selectName(name ? name : "");
  return 1;
}
ZERLO_EXPORT void SW10_UpdateInsertBoxUPSelection(void* handle) {
  if (handle) box(handle)->updateSelection();
}
ZERLO_EXPORT void SW10_SetInsertBoxState(void* handle, int state) {
  if (handle) box(handle)->setState(state);
}
// A null handle gives 0.
ZERLO_EXPORT int SW10_GetInsertBoxState(void* handle) { return handle ? box(handle)->state() : 0; }
