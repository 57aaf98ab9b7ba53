// The file-selection and loading screen, the two save screens and the routine that loads a
// data file.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "files/datafile.h"
#include "numtext/numtext.h"
#include "ui/Unit1.h"
#include "widgets/accessibility.h"
#include "widgets/dialogs.h"
#include "widgets/folder_models.h"
#include "widgets/grid.h"

namespace {

const QString kOrderCaption = "Ordinul determinantului este n=";
const QString kValueCaption = "Valoarea determinantului este ";

// The order line and the grid at (8, 232), sized for n and filled row by row with
// cellText(r, c).
template <class CellText>
void ShowOrderAndGrid(int n, CellText cellText) {
  TForm1& form = *Form1;
  form.Label4->setText(kOrderCaption + QString::fromStdString(IntToStr(n)));
  form.Label4->show();
  TStringGrid* grid = form.StringGrid1;
  // A cell still being typed into would write its text back over the entry shown now.
  grid->CommitEdit();
  grid->SetOrder(n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) grid->SetCells(c, r, cellText(r, c));
  }
  grid->move(8, 232);
  // Named by the caption above it, as a reader looks for it.
  grid->setAccessibleName(form.Label3->text());
}

// The part that both save screens share: the order, the grid of the last computation,
// greyed, and the folder tree.
void ShowSaveScreen() {
  TForm1& form = *Form1;
  const int n = LastComputation.order;
  ShowOrderAndGrid(n, [n](int r, int c) { return LastComputation.cells[r * n + c]; });
  form.StringGrid1->setEnabled(false);
  form.StringGrid1->show();

  form.Label2->move(8, 0);
  form.Label2->setText("Selectati calea:");
  form.Label2->show();
  form.ShellTreeView2->move(8, 24);
  form.ShellTreeView2->show();
}

// The folder last chosen in the save tree, as the file system names it. A folder whose name
// is no UTF-8 shows U+FFFD in the path field; while the field still shows what the tree put
// there, the save goes to the real folder.
std::string ChosenFolder;

// The folder field, "/", the name field and ".txt", as the fields stand: nothing trimmed.
//   "/home/ana" and "abc.txt" -> "/home/ana/abc.txt.txt"
std::string SavePath() {
  const QString folder = Form1->LabeledEdit1->text();
  return (folder == ShownName(ChosenFolder) ? ChosenFolder : folder.toStdString()) + "/" +
         Form1->LabeledEdit2->text().toStdString() + ".txt";
}

// The screen shows nothing when a save succeeds; a reader hears it where the focus is (the
// button greyed after the save has passed it on).
void AnnounceSaved(const QString& name) { Announce("Fisierul " + name + ".txt a fost salvat"); }

}  // namespace

void LoadDataFile(const std::string& path) {
  // Everything below runs only once the whole file has been read.
  ReadDataFile(path);

  TForm1& form = *Form1;
  const int n = Order;
  form.Label3->show();
  ShowOrderAndGrid(
      n, [](int r, int c) { return QString::fromStdString(FloatToStr(At(Matrix, r, c))); });
  // A value and a duration on screen belong to the matrix shown before.
  form.LabeledEdit3->hide();
  form.LabeledEdit4->hide();
  form.StringGrid1->show();

  GridTop = 232;
  form.Button7->move(ResultLeft(), GridTop);
  form.Button7->show();
  form.Calculeaz1->setEnabled(true);
  // The focus stays in the list or on "Deschide": the reader hears what was loaded there.
  Announce(form.Label4->text());
}

void TForm1::Incarcdatedinfisier1Click(QObject* /*Sender*/) {
  HideAll();
  SetSaveCommandsEnabled(false);
  // The save screens grey the grid; here its entries may be edited before computing.
  StringGrid1->setEnabled(true);
  Label2->move(8, 0);
  Label2->setText("Selectati fisierul:");
  Label2->show();
  ShellTreeView1->move(8, 24);
  ShellTreeView1->show();
  ShellListView1->move(208, 24);
  ShellListView1->show();
  ShellTreeView1->setFocus(Qt::OtherFocusReason);
}

void TForm1::ShellListView1Click(QObject* /*Sender*/) {
  Button5->show();
  Button5->setEnabled(ShellListView1->HasSelection());
}

// The list has already opened a double-clicked folder, leaving nothing selected, so only a
// file gets this far.
void TForm1::ShellListView1DblClick(QObject* /*Sender*/) {
  if (!ShellListView1->HasSelection()) return;
  const std::string path = ShellListView1->SelectedPath();
  Button5->show();
  LoadDataFile(path);
}

void TForm1::Button5Click(QObject* /*Sender*/) {
  if (ShellListView1->HasSelection()) {
    LoadDataFile(ShellListView1->SelectedPath());
  } else {
    ShowMessage("Nu ati selectat niciun fisier!");
  }
}

void OpenDataFile(const std::string& path) {
  TForm1& form = *Form1;
  form.Incarcdatedinfisier1Click(form.Incarcdatedinfisier1);
  // The name's bytes as given: a file name need not be valid UTF-8.
  const std::filesystem::path file = std::filesystem::absolute(path);
  form.ShellListView1->OpenFolder(file.parent_path().string());
  LoadDataFile(file.string());
}

// The save screens show the last successful computation, not whatever the grid and Order
// hold now: after computing, the user may have picked another order or loaded another file
// before saving.
void TForm1::Salveazdateinfiier1Click(QObject* /*Sender*/) {
  SaveMode = 1;
  HideAll();
  Label3->show();
  ShowSaveScreen();
  Button8->show();
  ShellTreeView2->setFocus(Qt::OtherFocusReason);
}

void TForm1::Salveazrezultatul1Click(QObject* /*Sender*/) {
  SaveMode = 2;
  HideAll();
  Label7->setText(kValueCaption + LastComputation.value);
  Label7->show();
  ShowSaveScreen();
  Button1->show();
  ShellTreeView2->setFocus(Qt::OtherFocusReason);
}

void TForm1::ShellTreeView2DblClick(QObject* /*Sender*/) {
  if (!ShellTreeView2->HasSelection()) return;
  LabeledEdit1->move(216, 64);
  ChosenFolder = ShellTreeView2->SelectedPath();
  LabeledEdit1->setText(ShownName(ChosenFolder));
  LabeledEdit1->show();
  LabeledEdit2->move(216, 104);
  LabeledEdit2->show();
  // The reader hears the folder chosen; the name field is the next stop.
  LabeledEdit1->setFocus(Qt::OtherFocusReason);
}

// Only the name field's changes reach here: a folder chosen in the tree leaves the button
// as it was until the name next changes.
void TForm1::LabeledEdit2Change(QObject* /*Sender*/) {
  QPushButton* button = SaveMode == 1 ? Button8 : Button1;
  button->setEnabled(!LabeledEdit1->text().isEmpty() && !LabeledEdit2->text().isEmpty());
}

void TForm1::Button8Click(QObject* /*Sender*/) {
  WriteDataFile(SavePath(), LastComputation.order, LastComputation.matrix);
  // Emptying the name raises its change, which greys the button.
  const QString name = LabeledEdit2->text();
  LabeledEdit2->clear();
  AnnounceSaved(name);
}

void TForm1::Button1Click(QObject* /*Sender*/) {
  WriteResultFile(SavePath(), LastComputation.value.toStdString());
  const QString name = LabeledEdit2->text();
  LabeledEdit2->clear();
  AnnounceSaved(name);
}
