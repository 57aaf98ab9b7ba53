#include "widgets/controls.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>
#include <set>

#include "widgets/appearance.h"
#include "widgets/application.h"

// ---- TLabeledEdit

TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), label_(new QLabel(parent)) {
  label_->setBuddy(this);
  label_->setTextFormat(Qt::PlainText);
}

QString TLabeledEdit::Caption() const { return label_->text(); }

void TLabeledEdit::setCaption(const QString& caption) {
  label_->setText(caption);
  setAccessibleName(caption);
  PlaceLabel();
}

QFont TLabeledEdit::CaptionFont() const { return label_->font(); }

void TLabeledEdit::setCaptionFont(const QFont& font) {
  label_->setFont(font);
  PlaceLabel();
}

void TLabeledEdit::setVisible(bool visible) {
  QLineEdit::setVisible(visible);
  if (!label_) return;
  PlaceLabel();
  label_->setVisible(visible);
}

void TLabeledEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PlaceLabel();
}

void TLabeledEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && label_) label_->setEnabled(isEnabled());
}

void TLabeledEdit::PlaceLabel() {
  if (!label_) return;
  label_->adjustSize();
  label_->move(x(), y() - label_->height() - kLabelSpacing);
}

// ---- TStringGrid

namespace {

// A cell's editor refuses text that holds a tab or a line end: such text is a block of
// cells, which a paste spreads over the grid instead.
class TCellTextValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*pos*/) const override {
    for (QChar ch : input) {
      if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
        return Invalid;
      }
    }
    return Acceptable;
  }
};

// The "Paste" item of a line edit's standard context menu, which carries the text that the
// line edit itself gives it.
QAction* PasteAction(const QMenu* menu) {
  const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* action : menu->actions()) {
    if (action->text() == paste || action->text().startsWith(paste + QLatin1Char('\t'))) {
      return action;
    }
  }
  return nullptr;
}

// The grid's cells are typed into in the standard editor; every way of pasting into it (the
// keys, its context menu, the middle button) goes to the grid's block paste instead.
class TCellDelegate : public QStyledItemDelegate {
 public:
  explicit TCellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setValidator(new TCellTextValidator(edit));
    }
    return editor;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor == nullptr) return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
          grid_->PasteOverEditor(editor, QApplication::clipboard()->text());
          return true;
        }
        break;
      case QEvent::ContextMenu:
        if (QMenu* menu = editor->createStandardContextMenu()) {
          if (QAction* paste = PasteAction(menu)) {
            QObject::disconnect(paste, &QAction::triggered, editor, nullptr);
            QPointer<QLineEdit> open = editor;
            QPointer<TStringGrid> grid = grid_;
            QObject::connect(paste, &QAction::triggered, grid_, [open, grid] {
              if (open && grid) grid->PasteOverEditor(open, QApplication::clipboard()->text());
            });
          }
          menu->setAttribute(Qt::WA_DeleteOnClose);
          menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QApplication::clipboard()->supportsSelection()) {
          grid_->PasteOverEditor(editor, QApplication::clipboard()->text(QClipboard::Selection));
          return true;
        }
        break;
      default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  TStringGrid* grid_;
};

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(10, 10, parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // A section holds the cell and the grid line at its right (bottom) edge.
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
    header->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(DefaultColWidth() + kGridLineWidth);
  verticalHeader()->setDefaultSectionSize(DefaultRowHeight() + kGridLineWidth);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(true);
  setGridStyle(Qt::SolidLine);
  setWordWrap(false);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(false);
  setItemDelegate(new TCellDelegate(this));
}

void TStringGrid::SetColCount(int count) { setColumnCount(std::max(1, count)); }

void TStringGrid::SetRowCount(int count) { setRowCount(std::max(1, count)); }

void TStringGrid::SetOrder(int n) {
  SetColCount(n);
  SetRowCount(n);
  resize((DefaultColWidth() + 2) * n + 4, (DefaultRowHeight() + 2) * n + 4);
}

QString TStringGrid::Cells(int col, int row) const {
  const QTableWidgetItem* cell = item(row, col);
  return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return;
  if (QTableWidgetItem* cell = item(row, col)) {
    cell->setText(text);
  } else {
    setItem(row, col, new QTableWidgetItem(text));
  }
}

void TStringGrid::CommitEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TStringGrid::PasteText(const QString& text) {
  // Lines end in CR LF, LF or CR alone, so that no cell keeps a CR.
  static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(kLineEnd);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final line end
  const QModelIndex current = currentIndex();
  const int top = current.isValid() ? current.row() : 0;
  const int left = current.isValid() ? current.column() : 0;
  for (int r = 0; r < lines.size() && top + r < rowCount(); ++r) {
    const QString& line = lines[r];
    // A spreadsheet separates by tabs and keeps its empty cells; typed text by blanks.
    const QStringList cells = line.contains(QLatin1Char('\t'))
                                  ? line.split(QLatin1Char('\t'))
                                  : line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int c = 0; c < cells.size() && left + c < columnCount(); ++c) {
      SetCells(left + c, top + r, cells[c]);
    }
  }
}

void TStringGrid::PasteOverEditor(QWidget* editor, const QString& text) {
  if (text.isEmpty()) return;
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  // The paste came from the editor, also through its context menu: the grid keeps the focus.
  setFocus();
  PasteText(text);
}

void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
    QTableWidget::closeEditor(editor, hint);
    return;
  }
  // The editor's Tab would open the next cell, wrapping into cells beyond the order; the
  // typed text has been taken in, and the focus moves on as from a grid not being edited.
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
  focusNextPrevChild(next);
}

QString TStringGrid::CopyText() const {
  QModelIndexList indexes = selectedIndexes();
  if (indexes.isEmpty() && currentIndex().isValid()) indexes.append(currentIndex());
  if (indexes.isEmpty()) return QString();
  int top = rowCount(), left = columnCount(), bottom = -1, right = -1;
  for (const QModelIndex& index : indexes) {
    top = std::min(top, index.row());
    bottom = std::max(bottom, index.row());
    left = std::min(left, index.column());
    right = std::max(right, index.column());
  }
  QStringList lines;
  for (int r = top; r <= bottom; ++r) {
    QStringList cells;
    for (int c = left; c <= right; ++c) cells.append(Cells(c, r));
    lines.append(cells.join(QLatin1Char('\t')));
  }
  return lines.join(QLatin1Char('\n'));
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && editTriggers() != NoEditTriggers) {
    PasteText(QApplication::clipboard()->text());
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(CopyText());
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

// ---- TStaticText

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFocusPolicy(Qt::NoFocus);
}

void TStaticText::SetCaption(const QString& caption) {
  caption_ = caption;
  QString shown = caption;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setText(shown);
}

void TStaticText::setFontColor(const QColor& color) {
  fontColor_ = color;
  ShowFontColor();
}

void TStaticText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    ShowFontColor();
}

void TStaticText::ShowFontColor() {
  if (!fontColor_.isValid() || showingFontColor_) return;
  showingFontColor_ = true;
  QPalette shown = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    shown.setColor(group, QPalette::WindowText,
                   ReadableColor(fontColor_, shown.color(group, QPalette::Window)));
  }
  if (shown != palette()) setPalette(shown);
  showingFontColor_ = false;
}

// ---- TImage

TImage::TImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TImage::SetPictureLoader(std::function<QImage()> loader) {
  loader_ = std::move(loader);
  if (isVisible()) showEvent(nullptr);
}

void TImage::showEvent(QShowEvent*) {
  if (!loader_) return;
  // Taken out first: a loader that throws is not called again on every show.
  const std::function<QImage()> loader = std::move(loader_);
  loader_ = nullptr;
  // A picture that cannot be made is reported here, as a handler's failure is: the show goes
  // on without it, and nothing unwinds through Qt's event code.
  RunGuarded([&] { SetPicture(loader()); });
}

void TImage::setStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::setProportional(bool proportional) {
  proportional_ = proportional;
  update();
}

QRect TImage::PictureRect() const {
  if (picture_.isNull()) return QRect();
  const QSize natural = picture_.deviceIndependentSize().toSize();
  if (proportional_) {
    // Only a picture larger than the box shrinks, unless it may also stretch.
    const bool larger = natural.width() > width() || natural.height() > height();
    if (stretch_ || larger) return QRect(QPoint(0, 0), natural.scaled(size(), Qt::KeepAspectRatio));
    return QRect(QPoint(0, 0), natural);
  }
  return stretch_ ? rect() : QRect(QPoint(0, 0), natural);
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

// ---- TCanvas

TCanvas::TCanvas(QWidget* parent) : QWidget(parent) {}

QSize TCanvas::CoveredSize() const {
  QRect covered(0, 0, 0, 0);
  for (QObject* child : children()) {
    const auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isHidden()) covered = covered.united(widget->geometry());
  }
  return QSize(covered.right() + 1, covered.bottom() + 1);
}

bool TCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
  } else if (event->type() == QEvent::LayoutRequest) {
    Update();  // a label's text changed while it was shown
  }
  return QWidget::event(event);
}

bool TCanvas::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Move:
    case QEvent::Resize:
      if (watched->parent() == this) Update();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TCanvas::Update() {
  for (QObject* child : children()) {
    // Plain labels only: a static text keeps its size.
    auto* label = qobject_cast<QLabel*>(child);
    if (label && label->metaObject() == &QLabel::staticMetaObject &&
        label->size() != label->sizeHint()) {
      label->adjustSize();
    }
  }
  const QSize covered = CoveredSize();
  if (minimumSize() != covered) setMinimumSize(covered);
}

int ItemOfText(const QComboBox* box) {
  return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// ---- Enter on a push button

namespace {

class TEnterPress : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    // Held down, Enter presses once, as Space does.
    if (!key->isAutoRepeat() && button->isEnabled()) button->click();
    return true;
  }
};

// Drops CRs and LFs at the end of the text.
class TNoTrailingLineEnd : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    qsizetype end = input.size();
    while (end > 0 &&
           (input[end - 1] == QLatin1Char('\n') || input[end - 1] == QLatin1Char('\r'))) {
      --end;
    }
    if (end < input.size()) {
      input.truncate(end);
      pos = std::min(pos, static_cast<int>(end));
    }
    return Acceptable;
  }
};

class TStepFromText : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The box's own steps start from the item picked last, which typing does not change, and
  // its list opens on that item: both are taken from the shown text instead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = static_cast<QComboBox*>(watched);
    int step = 0;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool alt = key->modifiers() & Qt::AltModifier;
      const bool ctrl = key->modifiers() & Qt::ControlModifier;
      switch (key->key()) {
        case Qt::Key_Up:
          if (ctrl) return false;  // the text field's
          step = -1;
          break;
        case Qt::Key_Down:
          if (alt) return PickShownItem(box);  // opens the list
          if (ctrl) return false;
          step = 1;
          break;
        case Qt::Key_PageUp:
          step = -1;
          break;
        case Qt::Key_PageDown:
          step = 1;
          break;
        case Qt::Key_F4:
          return PickShownItem(box);
        default:
          return false;
      }
    } else if (event->type() == QEvent::Wheel) {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (delta > 0) step = -1;
      if (delta < 0) step = 1;
    } else if (event->type() == QEvent::MouseButtonPress) {
      return PickShownItem(box);
    }
    if (step == 0 || box->count() == 0) return false;
    const int shown = ItemOfText(box);
    const int target = shown < 0 ? 0 : std::clamp(shown + step, 0, box->count() - 1);
    if (target != shown) {
      box->setCurrentIndex(target);
      emit box->activated(target);
      emit box->textActivated(box->itemText(target));
    }
    event->accept();
    return true;
  }

 private:
  // Makes the item the text selects the picked one, before the list opens on it. The text
  // stays as it is, and no change handler runs: nothing was chosen.
  static bool PickShownItem(QComboBox* box) {
    const int shown = ItemOfText(box);
    if (shown >= 0 && shown != box->currentIndex()) box->setCurrentIndex(shown);
    return false;
  }
};

}  // namespace

void PressOnEnter(QAbstractButton* button) { button->installEventFilter(new TEnterPress(button)); }

void StepFromShownText(QComboBox* box) {
  box->installEventFilter(new TStepFromText(box));
  box->setValidator(new TNoTrailingLineEnd(box));
}

// ---- Access letters

namespace {

bool IsAccessLetter(QChar upper) {
  return (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) ||
         (upper >= QLatin1Char('0') && upper <= QLatin1Char('9'));
}

// The position of the marked letter, or -1; "&&" is a literal ampersand.
qsizetype MarkedLetter(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return i + 1;
    ++i;
  }
  return -1;
}

}  // namespace

std::vector<QString> WithAccessLetters(const std::vector<QString>& captions) {
  std::set<QChar> taken;
  for (const QString& caption : captions) {
    const qsizetype marked = MarkedLetter(caption);
    if (marked >= 0) taken.insert(caption[marked].toUpper());
  }
  std::vector<QString> result = captions;
  for (QString& caption : result) {
    if (MarkedLetter(caption) >= 0) continue;
    for (qsizetype i = 0; i < caption.size(); ++i) {
      const QChar upper = caption[i].toUpper();
      if (caption[i] == QLatin1Char('&') || !IsAccessLetter(upper) || taken.count(upper)) continue;
      taken.insert(upper);
      caption.insert(i, QLatin1Char('&'));
      break;
    }
  }
  return result;
}

namespace {

void AssignLevel(const QList<QAction*>& actions) {
  std::vector<QAction*> items;
  std::vector<QString> captions;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) continue;
    items.push_back(action);
    captions.push_back(action->text());
  }
  const std::vector<QString> lettered = WithAccessLetters(captions);
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->setText(lettered[i]);
}

}  // namespace

void AssignAccessLetters(QMenuBar* menuBar) {
  AssignLevel(menuBar->actions());
  for (QAction* action : menuBar->actions()) {
    if (QMenu* menu = action->menu()) AssignLevel(menu->actions());
  }
}
