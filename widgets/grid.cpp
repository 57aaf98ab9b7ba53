#include "widgets/grid.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QAccessibleWidget>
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
#include <map>
#include <utility>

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

// ---- What a reader sees of the grid

// One cell of the grid as a reader sees it. It claims the focus only while the grid itself
// has it, so that one object claims it at a time: Qt's own cell claims it whenever it is the
// current one, also while the focus is in the order box, a tree or the menu.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TGridCellAccessible(TStringGrid* grid, int row, int column)
      : grid_(grid), row_(row), column_(column) {}

  bool isValid() const override {
    return grid_ && row_ < grid_->rowCount() && column_ < grid_->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(grid_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    return grid_->Cells(column_, row_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect cell = grid_->visualRect(Index());
    return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    s.selectable = true;
    s.focusable = true;
    s.selected = grid_->selectionModel()->isSelected(Index());
    s.focused = grid_->hasFocus() && grid_->currentIndex() == Index();
    s.disabled = !grid_->isEnabled();
    s.invisible =
        !grid_->isVisible() || !grid_->viewport()->rect().intersects(grid_->visualRect(Index()));
    s.editable = grid_->editTriggers() != QAbstractItemView::NoEditTriggers;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  bool isSelected() const override { return state().selected; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QModelIndex Index() const { return grid_->model()->index(row_, column_); }

  QPointer<TStringGrid> grid_;
  int row_, column_;
};

// The grid: a table whose children are its cells, row by row.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TGridAccessible(TStringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~TGridAccessible() override { Forget(); }

  TStringGrid* Grid() const { return static_cast<TStringGrid*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return Grid()->rowCount() * Grid()->columnCount(); }
  QAccessibleInterface* child(int index) const override {
    const int columns = Grid()->columnCount();
    if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
    return cellAt(index / columns, index % columns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || child->role() != QAccessible::Cell) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (cell == nullptr || cell->table() != this) return -1;
    return cell->rowIndex() * Grid()->columnCount() + cell->columnIndex();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = Grid()->indexAt(at);
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = Grid()->currentIndex();
    if (!Grid()->hasFocus() || !current.isValid()) return nullptr;
    return cellAt(current.row(), current.column());
  }

  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || row >= Grid()->rowCount() || column >= Grid()->columnCount())
      return nullptr;
    const auto key = std::make_pair(row, column);
    if (const auto found = cells_.find(key); found != cells_.end()) {
      if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second)) return cell;
    }
    auto* cell = new TGridCellAccessible(Grid(), row, column);
    cells_[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override { return Grid()->columnCount(); }
  int rowCount() const override { return Grid()->rowCount(); }
  int selectedCellCount() const override {
    return static_cast<int>(Grid()->selectionModel()->selectedIndexes().size());
  }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : Grid()->selectionModel()->selectedIndexes())
      cells.append(cellAt(index.row(), index.column()));
    return cells;
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // The cells of a grid whose size or contents changed are made afresh when next asked for.
  void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

 private:
  void Forget() {
    for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }

  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

QAccessibleInterface* GridInterface(const QString& className, QObject* object) {
  if (className == QLatin1String("TStringGrid") && object->isWidgetType())
    return new TGridAccessible(static_cast<TStringGrid*>(object));
  return nullptr;
}

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(10, 10, parent) {
  static const bool installed = [] {
    QAccessible::installFactory(GridInterface);
    return true;
  }();
  (void)installed;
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

namespace {

void TellCurrentCell(TStringGrid* grid) {
  const QModelIndex current = grid->currentIndex();
  if (!current.isValid() || !grid->hasFocus()) return;
  QAccessibleEvent event(grid, QAccessible::Focus);
  event.setChild(current.row() * grid->columnCount() + current.column());
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Not QTableView's: it tells the reader of the new cell as the focus wherever the focus
  // is, and numbers the cells with header cells that this grid does not show.
  QAbstractItemView::currentChanged(current, previous);
  TellCurrentCell(this);
}

// The cell claims the focus from now on: the reader is told which one.
void TStringGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  TellCurrentCell(this);
}

void TStringGrid::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
  // Not QTableView's, whose events number the cells with header cells.
  QAbstractItemView::selectionChanged(selected, deselected);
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
