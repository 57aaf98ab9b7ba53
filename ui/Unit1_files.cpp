// filled in by the file and help screens
#include "ui/Unit1.h"

void TForm1::Incarcdatedinfisier1Click(QObject*) {}
void TForm1::Salveazdateinfiier1Click(QObject*) {}
void TForm1::Salveazrezultatul1Click(QObject*) {}
void TForm1::ShellListView1Click(QObject*) {}
void TForm1::ShellListView1DblClick(QObject*) {}
void TForm1::Button5Click(QObject*) {}
void LoadDataFile(const std::string&) {}
void TForm1::ShellTreeView2DblClick(QObject*) {}
void TForm1::LabeledEdit2Change(QObject*) {}
void TForm1::Button8Click(QObject*) {}
void TForm1::Button1Click(QObject*) {}
