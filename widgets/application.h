// The application object: start-up, the title every box shows, and the event loop.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QApplication;

// The application's title from the full file name of its executable: the name after the
// last folder separator, cut at its first full stop, every character after the first in
// lower case. At most 255 characters.
//   "/opt/bin/MYAPP.V2.EXE" -> "Myapp"
//   "Determinanti"          -> "Determinanti"
std::string TitleFromFileName(const std::string& fileName);

class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Starts the toolkit: reads the user's decimal separator, creates the Qt application,
  // derives Title, loads the icon and the font substitutions. Safe to call more than once;
  // only the first call counts. argc must outlive the application.
  void Initialize(int& argc, char** argv);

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
