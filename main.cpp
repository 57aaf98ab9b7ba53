#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>

#include "ui/Unit1.h"
#include "ui/program.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace {

// Each line fits an 80-column terminal.
constexpr std::string_view kHelp =
    "Folosire: Determinanti [FISIER]\n"
    "Calculul determinantilor: valoarea unui determinant de ordin 1 pana la 10, prin\n"
    "dezvoltare dupa prima linie, si durata calculului in milisecunde.\n"
    "\n"
    "  FISIER         un fisier de date: ordinul pe prima linie, apoi cate o linie\n"
    "                 pentru fiecare rand, cu elementele despartite prin spatii.\n"
    "                 Se deschide ca prin \"Deschide\": ecranul de selectie arata\n"
    "                 dosarul lui, iar matricea apare in tabel, gata de calcul.\n"
    "  -h, --help     arata acest ajutor si iese\n"
    "      --version  arata versiunea si iese\n"
    "\n"
    "Un nume de fisier care incepe cu '-' se da dupa \"--\".\n";

// What the command line asks for. Read before the window system is opened, so that --help
// and --version work without a display.
struct TCommandLine {
  enum { kRun, kHelp, kVersion, kRefused } action = kRun;
  std::string dataFile;  // empty when none was named
  std::string problem;   // why a refused command line was refused
};

TCommandLine ReadCommandLine(int argc, char** argv) {
  TCommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
      line.action = TCommandLine::kHelp;
      return line;
    } else if (!optionsEnded && argument == "--version") {
      line.action = TCommandLine::kVersion;
      return line;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      // Qt's own options (-platform, -style, ...) are refused too: the window takes no
      // settings from the command line.
      line.problem = "optiune necunoscuta: " + std::string(argument);
    } else if (argument.empty()) {
      line.problem = "numele fisierului este gol";
    } else if (!line.dataFile.empty()) {
      line.problem = "se deschide un singur fisier, nu si " + std::string(argument);
    } else {
      line.dataFile = argument;
    }
    if (!line.problem.empty()) {
      line.action = TCommandLine::kRefused;
      return line;
    }
  }
  return line;
}

}  // namespace

int main(int argc, char* argv[]) {
  const TCommandLine commandLine = ReadCommandLine(argc, argv);
  switch (commandLine.action) {
    case TCommandLine::kHelp:
      std::fputs(kHelp.data(), stdout);
      return 0;
    case TCommandLine::kVersion:
      std::fputs("Determinanti " DETERMINANTI_VERSION "\n", stdout);
      return 0;
    case TCommandLine::kRefused:
      std::fprintf(stderr, "Determinanti: %s\nAjutor: Determinanti --help\n",
                   commandLine.problem.c_str());
      return 2;
    case TCommandLine::kRun:
      break;
  }

  // Qt sees the program's name alone: every argument has been read above.
  int qtArgc = 1;
  StartApplication(qtArgc, argv);
  Application->CreateForm(Form1);
  if (!commandLine.dataFile.empty()) {
    // Once the window shows, as if its file had been picked and "Deschide" pressed; a file
    // that cannot be read gets the error box.
    QTimer::singleShot(0, Form1,
                       [path = commandLine.dataFile] { RunGuarded([&] { OpenDataFile(path); }); });
  }
  return Application->Run();
}
