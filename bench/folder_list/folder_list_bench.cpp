// How long the file list takes to show a large folder, how long the window goes without
// answering meanwhile, and the memory it takes, for our list and for Qt's file system model
// in the same view.
//
//   folder_list_bench FOLDER ours|qt ROWS
//
// ROWS is the number of items the folder shows (hidden ones aside).
// Prints one line: rows, the time until every row is in the model and laid out, the longest
// gap between two turns of the event loop, and the growth of the resident memory. With
// FOLDER_LIST_PICTURE set, the list's picture at the end goes to that file.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>
#include <cstdio>
#include <string>

#include "widgets/folder_views.h"

namespace {

long ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return 0;
}

void SetUpLikeOurs(QListView& view) {
  view.setViewMode(QListView::ListMode);
  view.setFlow(QListView::TopToBottom);
  view.setWrapping(true);
  view.setResizeMode(QListView::Adjust);
  view.setMovement(QListView::Static);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: folder_list_bench FOLDER ours|qt ROWS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool ours = std::string(argv[2]) == "ours";
  const int expected = std::stoi(argv[3]);
  TShellListView ourView;
  QListView qtView;
  QFileSystemModel qtModel;
  QListView& view = ours ? static_cast<QListView&>(ourView) : qtView;
  if (!ours) {
    SetUpLikeOurs(qtView);
    qtModel.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    qtView.setModel(&qtModel);
  }
  view.resize(600, 400);
  ourView.ShowFolder("/");
  view.show();
  for (int i = 0; i < 20; ++i) app.processEvents();
  const long before = ResidentKiB();

  QElapsedTimer clock;
  qint64 longestGap = 0;
  qint64 lastTurn = 0;
  qint64 complete = -1;
  int rows = 0;
  // A turn of the event loop every millisecond at most: the gaps are the window's stalls.
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - lastTurn);
    lastTurn = now;
  });
  clock.start();
  probe.start();
  QModelIndex root;
  if (ours) {
    ourView.ShowFolder(folder);
  } else {
    root = qtModel.setRootPath(QString::fromStdString(folder));
    qtView.setRootIndex(root);
  }
  // Complete once the model holds every row and the last one has its place.
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    rows = view.model()->rowCount(view.rootIndex());
    const QModelIndex last = view.model()->index(rows - 1, 0, view.rootIndex());
    if (rows < expected || !view.visualRect(last).isValid()) return;
    complete = clock.elapsed();
    // A moment more, for the stalls of what follows the last row.
    QTimer::singleShot(300, &app, &QApplication::quit);
    watch.stop();
  });
  watch.start();
  QTimer::singleShot(60000, &app, &QApplication::quit);
  app.exec();
  if (const QString picture = qEnvironmentVariable("FOLDER_LIST_PICTURE"); !picture.isEmpty()) {
    view.grab().save(picture);
  }
  std::printf("%s rows=%d complete_ms=%lld longest_stall_ms=%lld rss_growth_kib=%ld\n",
              ours ? "ours" : "qt", rows, static_cast<long long>(complete),
              static_cast<long long>(longestGap), ResidentKiB() - before);
  return 0;
}
