// The main window: every control of every screen, created once from the stored window
// description, and the handlers of the menu commands and controls.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "ui_Unit1.h"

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

// The components are the generated form's members, named as in the window description
// (MainMenu1, Button7, ...); the window itself adds the handlers.
class TForm1 : public QMainWindow, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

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
  void BuildMenu();
  void SetUpControls();
  void LoadPictures(std::future<QImage>& background);
  void ConnectHandlers();
};

extern TForm1* Form1;

// The controls that a screen change hides: every control on the window's face, in the order of
// the window description, but the title label, which every screen keeps. A labeled edit's
// caption is no control of its own: it follows its edit.
std::vector<QWidget*> WorkingControls();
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
