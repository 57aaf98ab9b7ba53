// The controls the window needs that Qt lacks: an edit with its caption above it, the text
// grid, a fixed-size static text, a picture box, and the scrolling face they all stand on.
#pragma once

#include <QAbstractItemDelegate>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QMenuBar;

// A line edit whose caption label stands 3 px above it, left-aligned with it, and moves,
// shows, hides and is enabled together with it. The caption is a sibling widget, so the
// edit must be created with its final parent.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE setCaption)
  Q_PROPERTY(QFont captionFont READ CaptionFont WRITE setCaptionFont)

 public:
  static constexpr int kLabelSpacing = 3;

  explicit TLabeledEdit(QWidget* parent = nullptr);

  QLabel* EditLabel() const { return label_; }
  QString Caption() const;
  void setCaption(const QString& caption);
  QFont CaptionFont() const;
  void setCaptionFont(const QFont& font);

  void setVisible(bool visible) override;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceLabel();

  // A sibling, so the parent may destroy it first.
  QPointer<QLabel> label_;
};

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
};

// A fixed-size text, left-aligned and wrapped at word boundaries on the button face; each
// carriage return (char 13) in its text starts a new line. A font colour of its own is shown
// as given where it is readable on the window colour, and lightened or darkened just enough
// where it is not (blue on a dark palette).
class TStaticText : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor fontColor READ FontColor WRITE setFontColor)

 public:
  explicit TStaticText(QWidget* parent = nullptr);

  // The text as set, carriage returns included.
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // Invalid (the palette's window-text colour) until set.
  QColor FontColor() const { return fontColor_; }
  void setFontColor(const QColor& color);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowFontColor();

  QString caption_;
  QColor fontColor_;
  bool showingFontColor_ = false;
};

// A picture box: the image stretched to fill the box exactly, or (proportional) scaled to
// fit it with its aspect ratio kept, from the top-left corner. Drawn opaque.
class TImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool stretch READ Stretch WRITE setStretch)
  Q_PROPERTY(bool proportional READ Proportional WRITE setProportional)

 public:
  explicit TImage(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  // A picture made the first time the box is shown, so that one that start-up does not show
  // costs nothing there. A loader that throws is called once: its error goes to the error box
  // and the box stays empty.
  void SetPictureLoader(std::function<QImage()> loader);
  bool Stretch() const { return stretch_; }
  void setStretch(bool stretch);
  bool Proportional() const { return proportional_; }
  void setProportional(bool proportional);
  // The rectangle the picture covers inside the box.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QImage picture_;
  std::function<QImage()> loader_;
  bool stretch_ = false;
  bool proportional_ = false;
};

// The face inside the window's scroll area on which the controls stand at fixed positions.
// It asks for the area that its visible controls cover, so the scroll bars appear when the
// window is smaller, and sizes every plain label to its text, as the labels do not move
// their right edge on their own.
class TCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TCanvas(QWidget* parent = nullptr);

  // The area from (0, 0) to the far corner of the visible controls.
  QSize CoveredSize() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();
};

// Makes Enter press the push button while it has the focus, as Space does. The button does
// not become a default button: Enter pressed in another control does not press it.
void PressOnEnter(QAbstractButton* button);

// The index of the item whose text the editable box shows exactly, or -1 for text that is no
// item.
int ItemOfText(const QComboBox* box);

// Makes the editable box's Up and Down keys and its wheel step from the item that the shown
// text selects, and show the first item when the text selects none: after "5" was picked and
// "3" typed, Down shows "4". Each step reports the item as a pick from the list does. A line
// end at the end of the text (pasted "4" LF) is dropped as it comes in.
void StepFromShownText(QComboBox* box);

// The captions of one menu level with an access letter ('&') inserted in each that has
// none: in item order, the first character whose upper-case form is a digit or one of A to
// Z and not yet taken on that level. Letters already marked count as taken.
//   {"Fisiere", "Prelucrare date", "Ajutor"}                        -> F, P, A
//   {"Incarcã date din fisier", "Salveazã...", "Introducere date"}  -> I, S, N
std::vector<QString> WithAccessLetters(const std::vector<QString>& captions);
// Applies the rule to the menu bar's titles and to each of its menus' items.
void AssignAccessLetters(QMenuBar* menuBar);
