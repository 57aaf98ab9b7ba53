// The folder tree and the file list over a folder tree that each test makes for itself.
#include "widgets/shell_views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/loads_folder.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_views_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own globals may be gone by the time static objects are.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::vector<std::string> Names(const QAbstractItemView* view) {
  std::vector<std::string> names;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
    names.push_back(model->index(row, 0, view->rootIndex()).data().toString().toStdString());
  }
  return names;
}

void MakeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("1\r\n5\r\n");
}

class ShellViews : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path();
    for (const char* folder : {"b_folder", "A_folder", ".hidden_folder", "b_folder/inner"}) {
      ASSERT_TRUE(QDir(root_).mkpath(folder));
    }
    for (const char* file : {"c.txt", "B.txt", "a.txt", ".hidden.txt", "b_folder/x.txt"}) {
      MakeFile(root_ + "/" + file);
    }
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    tree_ = new TShellTreeView;
    list_ = new TShellListView;
    layout->addWidget(tree_);
    layout->addWidget(list_);
    window_->resize(600, 300);
    list_->SetShellTreeView(tree_);
    window_->show();
  }

  // Shows root_ in the list, selected in the tree as a folder chosen there would be.
  void ShowRootFolder() {
    ASSERT_TRUE(LoadsFolder(list_->FileSystemModel(), root_, [&] { tree_->SelectFolder(root_); }));
    ASSERT_EQ(list_->FolderPath(), root_);
  }

  QPoint Centre(const QString& name) const {
    const QModelIndex index = list_->FileSystemModel()->index(root_ + "/" + name);
    return list_->visualRect(index).center();
  }
  // Below the last name of the first column, right of every column: no item there.
  QPoint EmptyArea() const {
    return {list_->viewport()->width() - 5, list_->viewport()->height() - 5};
  }

  QTemporaryDir temp_;
  QString root_;
  std::unique_ptr<QWidget> window_;
  TShellTreeView* tree_ = nullptr;
  TShellListView* list_ = nullptr;
};

TEST_F(ShellViews, ListShowsFoldersFirstThenFilesByNameWithoutHiddenItems) {
  ShowRootFolder();
  EXPECT_EQ(Names(list_),
            (std::vector<std::string>{"A_folder", "b_folder", "a.txt", "B.txt", "c.txt"}));
  EXPECT_FALSE(list_->HasSelection());
}

TEST_F(ShellViews, TreeShowsFoldersOnly) {
  QFileSystemModel* model = tree_->FileSystemModel();
  const QModelIndex folder = model->index(root_);
  ASSERT_TRUE(LoadsFolder(model, root_, [&] {
    tree_->SelectFolder(root_);
    tree_->expand(folder);
  }));
  std::vector<std::string> names;
  for (int row = 0; row < model->rowCount(folder); ++row) {
    names.push_back(model->index(row, 0, folder).data().toString().toStdString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A_folder", "b_folder"}));
}

TEST_F(ShellViews, PathTextIsTheFullPathWithATrailingSeparatorOnlyForTheRoot) {
  struct Case {
    QString folder;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"/", "/"},
      {root_, root_.toStdString()},
      {root_ + "/b_folder/inner/", (root_ + "/b_folder/inner").toStdString()},
  };
  for (const Case& c : cases) {
    tree_->SelectFolder(c.folder);
    EXPECT_TRUE(tree_->HasSelection()) << c.path;
    EXPECT_EQ(tree_->SelectedPath(), c.path);
    EXPECT_EQ(list_->FolderPath().toStdString(), c.path);
  }
}

TEST_F(ShellViews, TreeStartsOnTheHomeFolderAndTheLinkedListShowsIt) {
  const QString home = QDir::homePath();
  EXPECT_EQ(tree_->SelectedPath(), home.toStdString());
  EXPECT_EQ(list_->FolderPath(), home);
  EXPECT_TRUE(tree_->isExpanded(tree_->FileSystemModel()->index(home).parent()));

  // A tree linked to no list unfolds to the home folder but selects nothing. It reads the
  // file system only once it is shown.
  TShellTreeView alone;
  EXPECT_EQ(alone.FileSystemModel()->rootPath(), ".");
  alone.show();
  EXPECT_FALSE(alone.HasSelection());
  EXPECT_EQ(alone.SelectedPath(), "");
  EXPECT_TRUE(alone.isExpanded(alone.FileSystemModel()->index(home).parent()));
}

TEST_F(ShellViews, EveryLeftClickIsAClickAndSelectsWhatItHits) {
  ShowRootFolder();
  struct Case {
    const char* target;  // nullptr: the empty area
    bool selected;
  };
  const std::vector<Case> cases = {
      {"c.txt", true}, {nullptr, false}, {"A_folder", true}, {"a.txt", true}, {nullptr, false},
  };
  QSignalSpy clicks(list_, &TShellListView::Click);
  for (const Case& c : cases) {
    const std::string label = c.target ? c.target : "empty area";
    clicks.clear();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                      c.target ? Centre(c.target) : EmptyArea());
    EXPECT_EQ(clicks.count(), 1) << label;
    EXPECT_EQ(list_->HasSelection(), c.selected) << label;
    EXPECT_EQ(list_->SelectedPath(), c.selected ? (root_ + "/" + c.target).toStdString() : "")
        << label;
  }
  // Other buttons are no clicks.
  clicks.clear();
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, Centre("B.txt"));
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ShellViews, KeyboardMovesTheSelectionWithoutAClick) {
  ShowRootFolder();
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("a.txt"));
  QSignalSpy clicks(list_, &TShellListView::Click);
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(list_->SelectedPath(), (root_ + "/B.txt").toStdString());
}

TEST_F(ShellViews, DoubleClickOnAFolderOpensItBeforeTheSignalAndTheTreeFollows) {
  ShowRootFolder();
  const QString folder = root_ + "/b_folder";
  QSignalSpy clicks(list_, &TShellListView::Click);
  QString shownAtSignal;
  bool selectedAtSignal = true;
  QObject::connect(list_, &TShellListView::DblClick, [&] {
    shownAtSignal = list_->FolderPath();
    selectedAtSignal = list_->HasSelection();
  });
  QSignalSpy dblClicks(list_, &TShellListView::DblClick);
  ASSERT_TRUE(LoadsFolder(list_->FileSystemModel(), folder, [&] {
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("b_folder"));
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, Centre("b_folder"));
    QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, Centre("b_folder"));
  }));
  EXPECT_EQ(clicks.count(), 1);  // the first click only; the closing release is not one
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(shownAtSignal, folder);
  EXPECT_FALSE(selectedAtSignal);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"inner", "x.txt"}));
  EXPECT_EQ(tree_->SelectedPath(), folder.toStdString());
  EXPECT_TRUE(tree_->isExpanded(tree_->FileSystemModel()->index(root_)));

  // The next plain click counts again.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, EmptyArea());
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ShellViews, DoubleClickOnAFileKeepsItSelectedAndTheFolderShown) {
  ShowRootFolder();
  QSignalSpy dblClicks(list_, &TShellListView::DblClick);
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("B.txt"));
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, Centre("B.txt"));
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(list_->FolderPath(), root_);
  EXPECT_EQ(list_->SelectedPath(), (root_ + "/B.txt").toStdString());
}

TEST_F(ShellViews, EnterOpensTheSelectedFolderAndBackspaceGoesUp) {
  ShowRootFolder();
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("A_folder"));
  QSignalSpy clicks(list_, &TShellListView::Click);
  QTest::keyClick(list_, Qt::Key_Return);
  EXPECT_EQ(list_->FolderPath(), root_ + "/A_folder");
  EXPECT_EQ(tree_->SelectedPath(), (root_ + "/A_folder").toStdString());
  QTest::keyClick(list_, Qt::Key_Backspace);
  EXPECT_EQ(list_->FolderPath(), root_);
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ShellViews, F2RenamesTheItemOnDisk) {
  ShowRootFolder();
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("c.txt"));
  QTest::keyClick(list_, Qt::Key_F2);
  auto* editor = list_->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("d.txt");
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor hands its text to the model from the event queue.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root_ + "/d.txt"); }));
  EXPECT_FALSE(QFile::exists(root_ + "/c.txt"));
}

TEST_F(ShellViews, TreeDoubleClickReportsTheClickedFolder) {
  ShowRootFolder();
  QFileSystemModel* model = tree_->FileSystemModel();
  const QModelIndex folder = model->index(root_);
  ASSERT_TRUE(LoadsFolder(model, root_, [&] { tree_->expand(folder); }));
  const QModelIndex child = model->index(root_ + "/b_folder");
  tree_->scrollTo(child);
  const QPoint centre = tree_->visualRect(child).center();
  QSignalSpy dblClicks(tree_, &TShellTreeView::DblClick);
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(tree_->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(tree_->SelectedPath(), (root_ + "/b_folder").toStdString());
  EXPECT_EQ(list_->FolderPath(), root_ + "/b_folder");
}

}  // namespace
