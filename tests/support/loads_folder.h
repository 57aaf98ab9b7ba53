// Waiting for the file system model, never with a fixed sleep.
#pragma once

#include <QCoreApplication>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QString>
#include <functional>

// Runs action and waits until model has read the folder at path; false after 10 s of
// silence.
inline bool LoadsFolder(QFileSystemModel* model, const QString& path,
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
