// The application object: start-up, the title every box shows, and the event loop.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

// The application's title from the full file name of its executable: the name after the
// last folder separator, cut at its first full stop, every character after the first in
// lower case. At most 255 characters.
//   "/opt/bin/MYAPP.V2.EXE" -> "Myapp"
//   "Determinanti"          -> "Determinanti"
std::string TitleFromFileName(const std::string& fileName);

// What the program tells the application object about itself when it starts.
struct TProgram {
  // The one name that ties the windows to the program's menu entry: the desktop file's name,
  // which Wayland's application id and X11's desktop-file property carry, and X11's window
  // class, which the entry names as StartupWMClass.
  QString desktopFileName;
  // The window icon's pictures, each with the size it was drawn for, so that no desktop
  // scales a picture to show the icon.
  struct TIconFile {
    QString path;
    int size;
  };
  std::vector<TIconFile> iconFiles;
  // Runs before the Qt application is made, and again each time Qt reports a change of the
  // user's locale (the program reads its decimal separator there).
  std::function<void()> followLocale;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Starts the toolkit: follows the user's locale as program says, creates the Qt
  // application, derives Title, gives the program's name and icon, and sets the font
  // substitutions. Safe to call more than once; only the first call counts. argc must
  // outlive the application.
  void Initialize(int& argc, char** argv, const TProgram& program);

  // Creates the main window; no handler of it runs.
  template <class TForm>
  void CreateForm(TForm*& form) {
    form = new TForm();
    mainForm_.reset(form);
  }

  // Shows the main window and runs the event loop until it closes; then destroys it.
  int Run();

  std::string Title;

 private:
  std::unique_ptr<QApplication> qtApplication_;
  std::unique_ptr<QWidget> mainForm_;
};

extern TApplication* Application;
