#include "ui/program.h"

#include <QString>

#include "numtext/numtext.h"
#include "platform/decimal_separator.h"
#include "widgets/application.h"

namespace {

// The name of the desktop entry, resources/org.example.determinanti.desktop.
constexpr char kDesktopFileName[] = "org.example.determinanti";
// The theme sizes the icon was drawn at, built in as :/icons/hicolor/NxN/apps/determinanti.png.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

void StartApplication(int& argc, char** argv) {
  TProgram program;
  program.desktopFileName = QString::fromLatin1(kDesktopFileName);
  for (int size : kIconSizes) {
    const QString side = QString::fromStdString(IntToStr(size));
    program.iconFiles.push_back(
        {QStringLiteral(":/icons/hicolor/%1x%1/apps/determinanti.png").arg(side), size});
  }
  program.followLocale = [] { DecimalSeparator = UserDecimalSeparator(); };
  Application->Initialize(argc, argv, program);
}
