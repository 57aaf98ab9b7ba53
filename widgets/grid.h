#pragma once

#include <QAbstractItemDelegate>
#include <QString>
#include <QTableWidget>

// The text grid: no header rows or columns, cells DefaultColWidth x DefaultRowHeight with a
// 1-px line between them, range selection, cells typed into in place. Ctrl+V fills the cells
// from the current one with a block of text (rows by line, cells by tab or blanks), clipped
// to the grid, also while a cell is being typed into, whose typed text the block replaces;
// Ctrl+C copies the selected block as tab-separated lines. No cell holds a tab, CR or LF.
// Tab and Shift+Tab take a typed cell in and move the focus on to the next (previous)
// control, as they do when no cell is being typed into: the grid has no Tab of its own.
class TStringGrid : public QTableWidget {
  Q_OBJECT

 public:
  static constexpr int kGridLineWidth = 1;

  explicit TStringGrid(QWidget* parent = nullptr);

  int DefaultColWidth() const { return 32; }
  int DefaultRowHeight() const { return 16; }
  int ColCount() const { return columnCount(); }
  int RowCount() const { return rowCount(); }
  // Never fewer than one: a count of 0 or less leaves one column (row).
  void SetColCount(int count);
  void SetRowCount(int count);
  // n columns and n rows in a box that holds exactly them with their lines and border:
  // (DefaultColWidth + 2) n + 4 by (DefaultRowHeight + 2) n + 4 (order 10: 344 x 184).
  // The grid keeps one cell for n < 1, in a 4 x 4 box.
  void SetOrder(int n);

  // Column first, both from 0, as the grid's cells are addressed everywhere. A cell outside
  // the grid reads as empty.
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);

  // Takes the text of a cell being typed into into the grid and closes its editor, so that
  // a command run from the menu (which takes no focus) reads what the user sees.
  void CommitEdit();

  // The clipboard operations, also reachable from code.
  void PasteText(const QString& text);
  QString CopyText() const;
  // A paste while the cell's editor is open: the editor closes without taking its text in,
  // and the block fills the cells from the current one. Empty text changes nothing.
  void PasteOverEditor(QWidget* editor, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // A reader is told of the current cell as the focus, only while the grid has the focus;
  // the grid's cells are its accessible children row by row, with no header cells.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
