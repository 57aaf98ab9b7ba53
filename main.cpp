#include "ui/Unit1.h"
#include "widgets/application.h"

int main(int argc, char* argv[]) {
  Application->Initialize(argc, argv);
  Application->CreateForm(Form1);
  return Application->Run();
}
