#include "tests/support/loads_folder.h"

#include <QCoreApplication>
#include <QFileSystemModel>
#include <QSignalSpy>

bool LoadsFolder(QFileSystemModel* model, const QString& path,
                 const std::function<void()>& action) {
  QSignalSpy spy(model, &QFileSystemModel::directoryLoaded);
  action();
  auto seen = [&] {
    for (const QList<QVariant>& args : spy) {
      if (args.at(0).toString() == path) return true;
    }
    return false;
  };
  while (!seen()) {
    if (!spy.wait(10000)) return false;
  }
  // The model sorts on a zero timer once new rows have arrived.
  QCoreApplication::processEvents();
  return true;
}
