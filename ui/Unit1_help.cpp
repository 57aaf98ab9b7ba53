// filled in by the file and help screens
#include "ui/Unit1.h"

void TForm1::Descriereametodei1Click(QObject*) {}
void TForm1::Utilizareaaplicatiei1Click(QObject*) {}
void TForm1::Iesire1Click(QObject*) {}
