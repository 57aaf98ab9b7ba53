#include "widgets/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <functional>
#include <utility>

#include "widgets/accessibility.h"
#include "widgets/appearance.h"
#include "widgets/dialogs.h"

namespace {

// A palette whose selected text falls short gets a highlight it can be read on; the palette
// that results needs no change, so this ends there.
void KeepSelectionReadable() {
  const QPalette palette = QApplication::palette();
  const QPalette readable = WithReadableSelection(palette);
  if (readable != palette) QApplication::setPalette(readable);
}

// The Qt application with a last guard: nothing thrown below an event handler crosses the
// event loop. It also follows the user's locale when Qt reports a change of it.
class TQtApplication : public QApplication {
 public:
  TQtApplication(int& argc, char** argv, std::function<void()> followLocale)
      : QApplication(argc, argv), followLocale_(std::move(followLocale)) {}

  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::LocaleChange && receiver == this && followLocale_) {
      RunGuarded(followLocale_);
    }
    if (event->type() == QEvent::ApplicationPaletteChange && receiver == this) {
      KeepSelectionReadable();
    }
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
  }

 private:
  std::function<void()> followLocale_;
};

TApplication theApplication;

}  // namespace

TApplication* Application = &theApplication;

std::string TitleFromFileName(const std::string& fileName) {
  QString name = QString::fromUtf8(fileName);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  name.truncate(255);
  return name.toStdString();
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
  // Run destroys the window and the Qt application when the loop ends. Whatever is left at
  // exit (a test's application) is left to the operating system: tearing Qt down from a
  // static destructor runs after its own statics are gone.
  (void)mainForm_.release();
  (void)qtApplication_.release();
}

void TApplication::Initialize(int& argc, char** argv, const TProgram& program) {
  if (qtApplication_) return;
  // Before the window exists, as every number text it shows may depend on it.
  if (program.followLocale) program.followLocale();
  // The window's fonts by the names it was drawn with; Liberation Sans has their metrics.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  qtApplication_ = std::make_unique<TQtApplication>(argc, argv, program.followLocale);
  Title = TitleFromFileName(QCoreApplication::applicationFilePath().toStdString());
  SetBoxCaption(Title);
  QGuiApplication::setDesktopFileName(program.desktopFileName);
  QCoreApplication::setApplicationName(program.desktopFileName);
  QIcon icon;
  for (const TProgram::TIconFile& file : program.iconFiles) {
    icon.addFile(file.path, QSize(file.size, file.size));
  }
  QApplication::setWindowIcon(icon);
  // The style the user chose, with a focus frame that stands out in any palette.
  QApplication::setStyle(new TFocusFrameStyle(QApplication::style()->name()));
  InstallAccessibleInterfaces();
  KeepSelectionReadable();
}

int TApplication::Run() {
  if (mainForm_) mainForm_->show();
  const int result = QApplication::exec();
  mainForm_.reset();
  qtApplication_.reset();
  return result;
}
