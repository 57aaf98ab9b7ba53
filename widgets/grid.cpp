#include "widgets/grid.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>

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

// A row or column number counted from 1, in decimal digits (the number text of the program
// lies above this library).
QString Ordinal(int index) {
  QString digits;
  unsigned number = static_cast<unsigned>(index) + 1;
  do {
    digits.prepend(QLatin1Char(static_cast<char>('0' + number % 10)));
    number /= 10;
  } while (number != 0);
  return digits;
}

// A cell is typed into in a line edit that covers the cell exactly and scrolls its text:
// the standard editor widens with its text over the cells to its right, where a click meant
// for the next cell would land in it. Every way of pasting into it (the keys, its context
// menu, the middle button) goes to the grid's block paste instead.
class TCellDelegate : public QStyledItemDelegate {
 public:
  explicit TCellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& index) const override {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setValidator(new TCellTextValidator(edit));
    // Named as the messages name the cell: row, then column, from 1.
    edit->setAccessibleName(QStringLiteral("Elementul din pozitia (") + Ordinal(index.row()) +
                            QLatin1Char(',') + Ordinal(index.column()) + QLatin1Char(')'));
    return edit;
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& /*index*/) const override {
    editor->setGeometry(option.rect);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor == nullptr) return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
      case QEvent::FocusOut:
        // The menu bar taking the keys (Alt), a menu, and another window (a message box)
        // leave the cell being typed into: the focus comes back to it, and the command chosen
        // reads it or refills the grid itself. Only a move inside the window ends the edit.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
          case Qt::MenuBarFocusReason:
          case Qt::PopupFocusReason:
          case Qt::ActiveWindowFocusReason:
            return false;
          default:
            break;
        }
        break;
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
