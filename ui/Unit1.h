// The main window: every control of every screen, created once from the stored window
// description, and the handlers of the menu commands and controls.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "widgets/canvas.h"
#include "widgets/folder_views.h"
#include "widgets/grid.h"
#include "widgets/images.h"
#include "widgets/labels.h"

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

// The window and its components, named as in the window description (MainMenu1, Button7,
// ...), which the form generated from it creates; the window itself adds the handlers.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The menu commands.
  QAction* Incarcdatedinfisier1 = nullptr;
  QAction* Salveazdateinfiier1 = nullptr;
  QAction* Introduceredate1 = nullptr;
  QAction* Iesire1 = nullptr;
  QAction* Calculeaz1 = nullptr;
  QAction* Salveazrezultatul1 = nullptr;
  QAction* Descriereametodei1 = nullptr;
  QAction* Utilizareaaplicatiei1 = nullptr;
  // The face and the controls on it, in the order of the window description.
  QScrollArea* ScrollBox = nullptr;
  TCanvas* Canvas = nullptr;
  TImage* Image2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  TImage* Image1 = nullptr;
  TShellTreeView* ShellTreeView1 = nullptr;
  TShellListView* ShellListView1 = nullptr;
  TStringGrid* StringGrid1 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button7 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  TLabeledEdit* LabeledEdit1 = nullptr;
  TLabeledEdit* LabeledEdit2 = nullptr;
  QPushButton* Button8 = nullptr;
  TShellTreeView* ShellTreeView2 = nullptr;
  TLabeledEdit* LabeledEdit3 = nullptr;
  TLabeledEdit* LabeledEdit4 = nullptr;
  QPushButton* Button1 = nullptr;
  TStaticText* StaticText1 = nullptr;
  TStaticText* StaticText2 = nullptr;
  // The menu bar and its menus.
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Prelucraredate1 = nullptr;
  QMenu* Ajutor1 = nullptr;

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
  // The start-up steps after the generated form is built; none runs a handler.
  void TakeComponents();
  void AssignMenuAccessLetters();
  void SetUpControls();
  void LoadPictures(const std::function<QImage()>& background);
  void ConnectHandlers();

  // Builds the components; the window holds them by the pointers above.
  std::unique_ptr<Ui::TForm1> form_;
};

extern TForm1* Form1;

// The controls that a screen change hides: every control on the window's face, in the order of
// the window description, but the title label, which every screen keeps. A labeled edit's
// caption is no control of its own: it follows its edit.
std::vector<QWidget*> WorkingControls();
// Greys or enables both save commands, which only a computed value may be saved from.
void SetSaveCommandsEnabled(bool enabled);
// Hides every working control and greys "Calculeazã".
void HideAll();
// The left of the column in which Button7 and the two result boxes stand: 30 px right of the
// grid as it stands (76 at order 1, 382 at order 10).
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
// The data file named when the program was started, opened as "Deschide" opens a picked
// file: the file-selection screen on the file's folder, then LoadDataFile. A relative path
// is taken from the current folder.
void OpenDataFile(const std::string& path);
