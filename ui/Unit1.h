// The main window: every control of every screen, created once from the stored window
// description, and the handlers of the menu commands and controls.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/determinant.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TImage;
class TLabeledEdit;
class TShellListView;
class TShellTreeView;
class TStaticText;
class TStringGrid;
namespace Ui {
class TForm1;
}

// Top of the grid on the current computing screen: 52 typed, 232 loaded.
extern int GridTop;
// 1 on the save-data screen, 2 on the save-result screen.
extern int SaveMode;

// What the last successful Calculate computed. The save screens show this computation
// (order, the grid's texts, the value) and "Salveaza" writes its order and matrix, so a
// later change of order, load or edit cannot pair one matrix with another's value.
struct TComputation {
  int order = 0;
  TMatrix matrix{};
  std::vector<QString> cells;  // order * order texts, row by row, as the grid showed them
  QString value;               // the value box's text
};
extern TComputation LastComputation;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The components, in the order of the window description.
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* Incarcdatedinfisier1;
  QAction* Salveazdateinfiier1;
  QAction* Introduceredate1;
  QAction* Iesire1;
  QMenu* Prelucraredate1;
  QAction* Calculeaz1;
  QAction* Salveazrezultatul1;
  QMenu* Ajutor1;
  QAction* Descriereametodei1;
  QAction* Utilizareaaplicatiei1;
  TShellTreeView* ShellTreeView1;
  TShellListView* ShellListView1;
  TStringGrid* StringGrid1;
  QPushButton* Button5;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* Button7;
  QComboBox* ComboBox1;
  QLabel* Label5;
  QLabel* Label6;
  TLabeledEdit* LabeledEdit1;
  TLabeledEdit* LabeledEdit2;
  QPushButton* Button8;
  TShellTreeView* ShellTreeView2;
  TLabeledEdit* LabeledEdit3;
  TLabeledEdit* LabeledEdit4;
  QPushButton* Button1;
  QLabel* Label7;
  TStaticText* StaticText1;
  TImage* Image1;
  TStaticText* StaticText2;
  TImage* Image2;

  // Handlers. Each takes the sender; the window connects every one through the guard that
  // shows the error box.
  void Incarcdatedinfisier1Click(QObject* Sender);
  void Salveazdateinfiier1Click(QObject* Sender);
  void Introduceredate1Click(QObject* Sender);
  void Iesire1Click(QObject* Sender);
  void Calculeaz1Click(QObject* Sender);
  void Salveazrezultatul1Click(QObject* Sender);
  void Descriereametodei1Click(QObject* Sender);
  void Utilizareaaplicatiei1Click(QObject* Sender);
  void ShellListView1Click(QObject* Sender);
  void ShellListView1DblClick(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void ComboBox1Change(QObject* Sender);
  void LabeledEdit2Change(QObject* Sender);
  void Button8Click(QObject* Sender);
  void ShellTreeView2DblClick(QObject* Sender);
  void Button1Click(QObject* Sender);

 private:
  std::unique_ptr<Ui::TForm1> ui_;
};

extern TForm1* Form1;

// Hides every working control (all but Label1) and greys "Calculeazã".
void HideAll();
// The left of the column in which Button7 and the two result boxes stand: 30 px right of
// the grid of the current Order (76 at order 1, 382 at order 10).
int ResultLeft();
// Tests and converts the grid's leading Order x Order block into Matrix, one message per
// empty or malformed cell; true when every cell held a number.
bool ReadGrid();
// The duration text of two tick readings: t2 - t1 modulo 2^32, so a wrap of the counter
// in between still gives the true difference.
//   DurationText(4294967290, 5) -> "11"
std::string DurationText(std::uint32_t t1, std::uint32_t t2);
// Reads the data file at path, then shows the loaded screen.
void LoadDataFile(const std::string& path);
