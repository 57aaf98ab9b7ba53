// The yardstick for the program's start-up: a plain Qt main window of the program's size with
// a menu bar of three menus and nothing else. The start-up script times both the same way.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Empty window");
  for (const char* title : {"&File", "&Edit", "&Help"}) {
    window.menuBar()->addMenu(title)->addAction("Item");
  }
  window.resize(752, 440 + window.menuBar()->sizeHint().height());
  window.show();
  return app.exec();
}
