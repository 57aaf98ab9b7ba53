// The folder models: the order of names in every locale, and folders read off the window's
// thread, filled as they come, never held up by an item that does not answer.
#include "widgets/folder_models.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tests/support/blocking_stat.h"
#include "tests/support/held_clock.h"
#include "widgets/folder_views.h"
#include "widgets/name_order.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QApplication& App() {
  static int argc = 1;
  static char name[] = "folder_models_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own globals may be gone by the time static objects are.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::vector<std::string> Names(const QAbstractItemModel& model,
                               const QModelIndex& parent = QModelIndex()) {
  std::vector<std::string> names;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    names.push_back(model.index(row, 0, parent).data().toString().toStdString());
  }
  return names;
}

void MakeFile(const fs::path& path) { std::ofstream(path) << "1\r\n5\r\n"; }

// Waits, turning the event loop, until done or the bound has passed.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > bound.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(1);
  }
  return true;
}

class FolderModels : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path().toStdString();
    saved_ = FolderReading();
  }
  void TearDown() override {
    if (stat_) stat_->Release();
    SetFolderReading(saved_);
    QLocale::setDefault(QLocale::system());
  }
  // Reads with a look-up that hangs on the names given, for patience, the window waiting wait.
  void HangOn(std::vector<std::string> names, std::chrono::milliseconds patience,
              std::chrono::milliseconds wait) {
    stat_ = std::make_shared<TBlockingStat>();
    stat_->blocked = std::move(names);
    TFolderReading reading;
    reading.wait = wait;
    reading.read.patience = patience;
    reading.read.statAt = TBlockingStat::For(stat_);
    SetFolderReading(reading);
  }

  QTemporaryDir temp_;
  fs::path root_;
  TFolderReading saved_;
  std::shared_ptr<TBlockingStat> stat_;
};

// The names of the table, in the order every locale must give: case ignored, digits by
// value, "sub10" after "sub2" under C.UTF-8 too.
const std::vector<std::string> kOrdered = {
    "a.txt",       "B.txt", "c2",    "c10",  "C11",   "file9.txt", "file10.txt",
    "file100.txt", "sub2",  "sub10", "v1.2", "v1.10", "x"};

TEST_F(FolderModels, NamesWithNumbersSortByValueInEveryLocale) {
  const char* locales[] = {"C", "C.UTF-8", "en_US", "de_DE", "ro_RO", "sv_SE", "fr_FR"};
  std::vector<std::string> shuffled = kOrdered;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
  for (const std::string& name : shuffled) MakeFile(root_ / name);
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    // The order itself, and the file list, which sorts on the read's thread.
    const TNameOrder order{QLocale(QString::fromLatin1(locale))};
    std::vector<std::string> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
      return order.Compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    EXPECT_EQ(sorted, kOrdered);
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    TFolderListModel model;
    ASSERT_TRUE(model.SetFolder(root_.string()));
    ASSERT_TRUE(Within(5s, [&] { return !model.Reading(); }));
    EXPECT_EQ(Names(model), kOrdered);
  }
}

TEST(NaturalCompare, RunsOfDigitsCompareByValueAndTheRestCaseFolded) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"c2", "c10", -1},      {"c10", "c2", 1},
      {"c02", "c2", 0},       {"A", "a", 0},
      {"a.txt", "B.txt", -1}, {"x9", "x10y", -1},
      {"1", "", 1},           {"", "", 0},
      {"abc", "abcd", -1},    {"a100b", "a99c", 1},
      {"007", "7", 0},        {"a2b3", "a2b10", -1},
      {"Éa", "éb", -1},       {"99999999999999999999", "100000000000000000000", -1},
  };
  for (const auto& c : cases) {
    const int got = NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// A renamed item moves to where its new name belongs, up or down, folders staying first; the
// item a view holds (a persistent index) moves with it.
TEST_F(FolderModels, ARenamedItemMovesToItsPlace) {
  for (const char* name : {"b", "c2", "c10", "d"}) MakeFile(root_ / name);
  fs::create_directory(root_ / "sub");
  TFolderListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(model.SetFolder(root_.string()));
  ASSERT_TRUE(Within(5s, [&] { return !model.Reading(); }));
  const struct {
    const char* from;
    const char* to;
    std::vector<std::string> names;
  } cases[] = {
      {"d", "a", {"sub", "a", "b", "c2", "c10"}},          // up, to the first file
      {"a", "z", {"sub", "b", "c2", "c10", "z"}},          // down, to the end
      {"z", "c3", {"sub", "b", "c2", "c3", "c10"}},        // into the middle, by value
      {"c3", "c3x", {"sub", "b", "c2", "c3x", "c10"}},     // in place
      {"sub", "zsub", {"zsub", "b", "c2", "c3x", "c10"}},  // a folder stays first
  };
  for (const auto& c : cases) {
    const QPersistentModelIndex held = model.IndexOf(c.from);
    ASSERT_TRUE(model.setData(held, QString::fromUtf8(c.to), Qt::EditRole)) << c.to;
    EXPECT_EQ(Names(model), c.names) << c.to;
    EXPECT_EQ(model.Name(held), c.to);
    EXPECT_TRUE(fs::exists(root_ / c.to)) << c.to;
  }
}

// A folder of many files, read in small batches that fall all over the list: the rows come
// in as they are read, the model stays consistent throughout, and the end is the whole folder
// in order, each name once.
TEST_F(FolderModels, ALargeFolderFillsInBatchesWithTheOrderKept) {
  constexpr int kFiles = 5000;
  std::vector<std::string> expected;
  for (int i = 1; i <= kFiles; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    MakeFile(root_ / name);
    expected.push_back(name);
  }
  fs::create_directory(root_ / "zz_folder");
  expected.insert(expected.begin(), "zz_folder");
  TFolderReading reading;
  reading.wait = 0ms;
  reading.read.batchSize = 97;
  SetFolderReading(reading);

  TFolderListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
  ASSERT_TRUE(model.SetFolder(root_.string()));
  EXPECT_LT(model.rowCount(), kFiles + 1);
  // The tester checks the whole model at each batch: built with the sanitizers, on a busy
  // machine, the read takes tens of seconds.
  ASSERT_TRUE(Within(60s, [&] { return !model.Reading(); }));
  EXPECT_TRUE(model.Complete());
  EXPECT_EQ(Names(model), expected);
  EXPECT_GT(inserted.count() + relaid.count(), 1);
}

// A link into a hung mount: the window waits no longer than its wait, every other item comes,
// and the link shows as a plain item (no folder, not to be chosen) once its patience has run
// out.
TEST_F(FolderModels, AHungItemShowsAsAPlainItemAndHoldsNothingElseBack) {
  fs::create_directory(root_ / "sub");
  MakeFile(root_ / "a.txt");
  fs::create_symlink("sub", root_ / "hung");
  fs::create_symlink("sub", root_ / "link");
  HangOn({"hung"}, 300ms, 30ms);
  TFolderListModel model;
  const THeldClock clock;
  ASSERT_TRUE(model.SetFolder(root_.string()));
  EXPECT_LT(clock.Elapsed().count(), 250);
  ASSERT_TRUE(Within(5s, [&] { return !model.Reading(); }));
  EXPECT_EQ(Names(model), (std::vector<std::string>{"link", "sub", "a.txt", "hung"}));
  EXPECT_FALSE(model.IsFolder(model.IndexOf("hung")));
  EXPECT_TRUE(model.IsFolder(model.IndexOf("link")));
  // Shown, but not to be chosen: loading it would block on the mount.
  EXPECT_FALSE(model.flags(model.IndexOf("hung")) & Qt::ItemIsSelectable);
  EXPECT_TRUE(model.flags(model.IndexOf("a.txt")) & Qt::ItemIsSelectable);
}

// F5 while a read hangs starts another and the first adds nothing; leaving the screen stops
// the read, and coming back reads the folder again.
TEST_F(FolderModels, F5AndLeavingTheScreenCancelTheReadUnderWay) {
  MakeFile(root_ / "a.txt");
  fs::create_symlink("a.txt", root_ / "hung");
  HangOn({"hung"}, 10s, 30ms);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* list = new TShellListView;
  layout->addWidget(list);
  window.show();
  list->ShowFolder(root_.string());
  TFolderListModel* model = list->FolderModel();
  ASSERT_TRUE(Within(5s, [&] { return model->rowCount() == 1; }));
  EXPECT_TRUE(model->Reading());

  QTest::keyClick(list, Qt::Key_F5);
  EXPECT_TRUE(model->Reading());
  ASSERT_TRUE(Within(5s, [&] { return model->rowCount() == 1; }));
  QTest::qWait(50);
  EXPECT_EQ(Names(*model), (std::vector<std::string>{"a.txt"}));

  window.hide();
  EXPECT_FALSE(model->Reading());
  EXPECT_FALSE(model->Complete());
  stat_->Release();
  window.show();
  ASSERT_TRUE(Within(5s, [&] { return model->Complete(); }));
  QTest::qWait(50);
  EXPECT_EQ(Names(*model), (std::vector<std::string>{"a.txt", "hung"}));
}

// The load screen's pair: a tree that shows its folder's files in a list, shown.
struct TLinkedViews {
  QWidget window;
  TShellTreeView* tree = new TShellTreeView;
  TShellListView* list = new TShellListView;

  TLinkedViews() {
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(list);
    tree->SetShellListView(list);
    window.show();
  }
};

// The tree asked to select a folder under a link whose look-up is slow selects it once the
// link has answered, without waiting for it meanwhile.
TEST_F(FolderModels, TheTreeSelectsAFolderOnceTheFoldersAboveItAreRead) {
  fs::create_directories(root_ / "inner" / "deeper");
  fs::create_symlink("inner", root_ / "via");
  const std::string wanted = (root_ / "via" / "deeper").string();
  TLinkedViews views;
  TShellTreeView* tree = views.tree;
  TShellListView* list = views.list;
  HangOn({"via"}, 10s, 30ms);
  // A call that waited for the link would be held until its patience ran out: ten seconds.
  // Its own waits are a few tens of milliseconds, and on a busy machine the threads it
  // starts and the locks it shares with them hold it up for a few hundred more.
  const THeldClock clock;
  tree->SelectFolder(wanted);
  EXPECT_LT(clock.Elapsed().count(), 1000);
  QTest::qWait(100);
  EXPECT_NE(tree->SelectedPath(), wanted);
  stat_->Release();
  ASSERT_TRUE(Within(5s, [&] { return tree->SelectedPath() == wanted; }));
  EXPECT_EQ(list->FolderPath(), wanted);
  const QModelIndex folder = tree->FolderModel()->IndexOf(root_.string());
  EXPECT_EQ(Names(*tree->FolderModel(), folder), (std::vector<std::string>{"inner", "via"}));
}

// A folder the user moves to in the tree, by a click or a key, while another waits behind a
// slow link to be selected, stays chosen once the link answers, and the list stays on it.
TEST_F(FolderModels, AFolderTheUserPicksInTheTreeWinsOverOneWaitingToBeSelected) {
  fs::create_directories(root_ / "inner" / "deeper");
  fs::create_symlink("inner", root_ / "via");
  const std::string wanted = (root_ / "via" / "deeper").string();
  const std::string picked = (root_ / "inner").string();
  for (const bool byKey : {false, true}) {
    TLinkedViews views;
    TShellTreeView* tree = views.tree;
    TShellListView* list = views.list;
    HangOn({"via"}, 10s, 30ms);
    tree->SelectFolder(wanted);
    ASSERT_TRUE(tree->FolderModel()->Pending(wanted)) << byKey;
    // The folders down to the pick are read off the window's thread: on a busy machine
    // they come after the few milliseconds the window waits.
    ASSERT_TRUE(Within(5s, [&] { return tree->FolderModel()->IndexOf(picked).isValid(); }))
        << byKey;
    const QModelIndex inner = tree->FolderModel()->IndexOf(picked);
    for (QModelIndex above = inner.parent(); above.isValid(); above = above.parent()) {
      tree->expand(above);
    }
    tree->scrollTo(inner);
    if (byKey) {
      // From the folder above, Down goes to its first folder.
      tree->setCurrentIndex(inner.parent());
      QTest::keyClick(tree, Qt::Key_Down);
    } else {
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inner).center());
    }
    ASSERT_EQ(tree->SelectedPath(), picked) << byKey;
    stat_->Release();
    ASSERT_TRUE(Within(5s, [&] { return !tree->FolderModel()->Pending(wanted); })) << byKey;
    QTest::qWait(50);
    EXPECT_EQ(tree->SelectedPath(), picked) << byKey;
    EXPECT_EQ(list->FolderPath(), picked) << byKey;
  }
}

// A tree linked to no list (the save screen's) starts current on the home folder even when
// the folders on the way come later than the window waits for: the focus coming in meanwhile
// must not leave the top folder current, out of view.
TEST_F(FolderModels, ATreeWhoseHomeIsReadLateStartsCurrentOnIt) {
  fs::create_directories(root_ / "inner" / "home");
  fs::create_symlink("inner", root_ / "via");
  const std::string home = (root_ / "via" / "home").string();
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home));
  HangOn({"via"}, 10s, 30ms);
  {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    auto* tree = new TShellTreeView;
    layout->addWidget(other);
    layout->addWidget(tree);
    window.show();
    QApplication::setActiveWindow(&window);
    tree->setFocus();
    QTest::qWait(100);
    EXPECT_FALSE(tree->FolderModel()->IndexOf(home).isValid()) << "the home folder came early";
    stat_->Release();
    EXPECT_TRUE(Within(5s,
                       [&] {
                         return tree->currentIndex().isValid() &&
                                tree->currentIndex() == tree->FolderModel()->IndexOf(home);
                       }))
        << "current: " << tree->FolderModel()->Path(tree->currentIndex());
    EXPECT_FALSE(tree->HasSelection());
  }
  qputenv("HOME", savedHome);
}

}  // namespace
