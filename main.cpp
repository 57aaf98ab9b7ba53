#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/file_url.h"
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
      TLocalPath local = LocalPathOf(argument);
      line.dataFile = std::move(local.path);
      line.problem = std::move(local.problem);
    }
    if (!line.problem.empty()) {
      line.action = TCommandLine::kRefused;
      return line;
    }
  }
  return line;
}

// Said instead of Qt's abort when there is no display to open the window on.
constexpr char kNoDisplay[] =
    "Determinanti: fereastra are nevoie de un ecran grafic (DISPLAY sau WAYLAND_DISPLAY); "
    "--help si --version merg si fara\n";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt picks its platform from these; with none of them it would fail. A platform named
// explicitly (offscreen, vnc, ...) needs no display and is left to Qt.
bool CanOpenAWindow() {
  return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

// A display that is named but cannot be reached (an X server gone, an ssh forward that
// fails) ends Qt's start in a fatal message and an abort: after Qt's own lines, ours, and
// status 1. Any other message goes where it went.
QtMessageHandler qtHandler = nullptr;
void WhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  qtHandler(type, context, message);
  if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
    std::fputs(kNoDisplay, stderr);
    std::_Exit(1);
  }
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

  if (!CanOpenAWindow()) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }

  // Qt sees the program's name alone: every argument has been read above.
  int qtArgc = 1;
  qtHandler = qInstallMessageHandler(WhileStarting);
  StartApplication(qtArgc, argv);
  qInstallMessageHandler(qtHandler);
  Application->CreateForm(Form1);
  if (!commandLine.dataFile.empty()) {
    // Once the window shows, as if its file had been picked and "Deschide" pressed; a file
    // that cannot be read gets the error box.
    QTimer::singleShot(0, Form1,
                       [path = commandLine.dataFile] { RunGuarded([&] { OpenDataFile(path); }); });
  }
  return Application->Run();
}
