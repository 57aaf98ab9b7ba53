// The folder tree and the file list over a folder tree that each test makes for itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/folder_models.h"
#include "widgets/folder_views.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_views_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own globals may be gone by the time static objects are.
  static QApplication* app = new QApplication(argc, argv);
  // The tests look at a view right after showing a folder: the window waits for the read
  // however loaded the machine is (folder_models_test tests the folders that come late).
  static const bool waitForReads = [] {
    TFolderReading reading;
    reading.wait = std::chrono::seconds(20);
    SetFolderReading(reading);
    return true;
  }();
  (void)waitForReads;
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

// Paths are the file system's bytes, so that names that are no UTF-8 can be made.
void MakeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, "1\r\n5\r\n", 6), 6);
  ::close(fd);
}

void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

class ShellViews : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path().toStdString();
    for (const char* folder : {"b_folder", "A_folder", ".hidden_folder", "b_folder/inner"}) {
      MakeFolder(root_ + "/" + folder);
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
    tree_->SelectFolder(root_);
    ASSERT_EQ(list_->FolderPath(), root_);
  }

  QPoint Centre(const std::string& name) const {
    const QModelIndex index = list_->FolderModel()->IndexOf(name);
    EXPECT_TRUE(index.isValid()) << name;
    return list_->visualRect(index).center();
  }

  // The names under the tree's folder at path, as the tree shows them.
  std::vector<std::string> TreeNames(const std::string& path) const {
    TFolderTreeModel* model = tree_->FolderModel();
    const QModelIndex folder = model->IndexOf(path);
    model->fetchMore(folder);
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
      names.push_back(model->index(row, 0, folder).data().toString().toStdString());
    }
    return names;
  }
  // Below the last name of the first column, right of every column: no item there.
  QPoint EmptyArea() const {
    return {list_->viewport()->width() - 5, list_->viewport()->height() - 5};
  }

  QTemporaryDir temp_;
  std::string root_;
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
  EXPECT_EQ(TreeNames(root_), (std::vector<std::string>{"A_folder", "b_folder"}));
}

TEST_F(ShellViews, PathTextIsTheFullPathWithATrailingSeparatorOnlyForTheRoot) {
  struct Case {
    std::string folder;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"/", "/"},
      {root_, root_},
      {root_ + "/b_folder/inner/", root_ + "/b_folder/inner"},
      {root_ + "//b_folder/./inner/..", root_ + "/b_folder"},
  };
  for (const Case& c : cases) {
    tree_->SelectFolder(c.folder);
    EXPECT_TRUE(tree_->HasSelection()) << c.path;
    EXPECT_EQ(tree_->SelectedPath(), c.path);
    EXPECT_EQ(list_->FolderPath(), c.path);
  }
}

TEST_F(ShellViews, TreeStartsOnTheHomeFolderAndTheLinkedListShowsIt) {
  const std::string home = QDir::homePath().toStdString();
  EXPECT_EQ(tree_->SelectedPath(), home);
  EXPECT_EQ(list_->FolderPath(), home);
  EXPECT_TRUE(tree_->isExpanded(tree_->FolderModel()->IndexOf(home).parent()));

  // A tree linked to no list unfolds to the home folder but selects nothing. It reads the
  // file system only once it is shown.
  TShellTreeView alone;
  const QModelIndex top = alone.FolderModel()->index(0, 0);
  EXPECT_EQ(top.data().toString(), QStringLiteral("/"));
  EXPECT_TRUE(alone.FolderModel()->canFetchMore(top));
  alone.show();
  EXPECT_FALSE(alone.HasSelection());
  EXPECT_EQ(alone.SelectedPath(), "");
  EXPECT_TRUE(alone.isExpanded(alone.FolderModel()->IndexOf(home).parent()));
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
    EXPECT_EQ(list_->SelectedPath(), c.selected ? root_ + "/" + c.target : "") << label;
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
  EXPECT_EQ(list_->SelectedPath(), root_ + "/B.txt");
}

TEST_F(ShellViews, DoubleClickOnAFolderOpensItBeforeTheSignalAndTheTreeFollows) {
  ShowRootFolder();
  const std::string folder = root_ + "/b_folder";
  QSignalSpy clicks(list_, &TShellListView::Click);
  std::string shownAtSignal;
  bool selectedAtSignal = true;
  QObject::connect(list_, &TShellListView::DblClick, [&] {
    shownAtSignal = list_->FolderPath();
    selectedAtSignal = list_->HasSelection();
  });
  QSignalSpy dblClicks(list_, &TShellListView::DblClick);
  const QPoint at = Centre("b_folder");
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks.count(), 1);  // the first click only; the closing release is not one
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(shownAtSignal, folder);
  EXPECT_FALSE(selectedAtSignal);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"inner", "x.txt"}));
  EXPECT_EQ(tree_->SelectedPath(), folder);
  EXPECT_TRUE(tree_->isExpanded(tree_->FolderModel()->IndexOf(root_)));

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
  EXPECT_EQ(list_->SelectedPath(), root_ + "/B.txt");
}

// Enter is the keyboard's double click: a folder opens, a file stays selected and is
// reported; Backspace goes up. None of them is a click.
TEST_F(ShellViews, EnterActsAsADoubleClickOnTheSelectedItemAndBackspaceGoesUp) {
  ShowRootFolder();
  QSignalSpy clicks(list_, &TShellListView::Click);
  QSignalSpy dblClicks(list_, &TShellListView::DblClick);
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("B.txt"));
  QTest::keyClick(list_, Qt::Key_Return);
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(list_->FolderPath(), root_);
  EXPECT_EQ(list_->SelectedPath(), root_ + "/B.txt");

  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("A_folder"));
  QTest::keyClick(list_, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(dblClicks.count(), 2);
  EXPECT_EQ(list_->FolderPath(), root_ + "/A_folder");
  EXPECT_FALSE(list_->HasSelection());
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/A_folder");
  QTest::keyClick(list_, Qt::Key_Return);  // nothing selected: nothing to act on
  EXPECT_EQ(dblClicks.count(), 2);
  QTest::keyClick(list_, Qt::Key_Backspace);
  EXPECT_EQ(list_->FolderPath(), root_);
  EXPECT_EQ(tree_->SelectedPath(), root_);
  EXPECT_EQ(clicks.count(), 2);  // the two mouse clicks only

  // In the tree Enter reports a double click on the selected folder, and Backspace selects
  // the folder above.
  QSignalSpy treeDblClicks(tree_, &TShellTreeView::DblClick);
  tree_->SelectFolder(root_ + "/b_folder/inner");
  QTest::keyClick(tree_, Qt::Key_Return);
  EXPECT_EQ(treeDblClicks.count(), 1);
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/b_folder/inner");
  QTest::keyClick(tree_, Qt::Key_Backspace);
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/b_folder");
  EXPECT_EQ(list_->FolderPath(), root_ + "/b_folder");
}

// What the views show is what they read; another program's changes show after F5 only, and
// the chosen item keeps its path meanwhile.
TEST_F(ShellViews, NothingIsWatchedAndF5ReadsAgain) {
  ShowRootFolder();
  ASSERT_EQ(TreeNames(root_), (std::vector<std::string>{"A_folder", "b_folder"}));
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("B.txt"));
  // A watcher of the views would hear of the changes when one of our own does: wait for
  // that, then let the event loop hand on what it heard.
  QFileSystemWatcher watcher;
  ASSERT_TRUE(watcher.addPath(QString::fromStdString(root_)));
  QSignalSpy heard(&watcher, &QFileSystemWatcher::directoryChanged);
  ASSERT_EQ(::unlink((root_ + "/B.txt").c_str()), 0);
  MakeFile(root_ + "/d.txt");
  MakeFolder(root_ + "/e_folder");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(Names(list_),
            (std::vector<std::string>{"A_folder", "b_folder", "a.txt", "B.txt", "c.txt"}));
  EXPECT_EQ(list_->SelectedPath(), root_ + "/B.txt");
  EXPECT_EQ(TreeNames(root_), (std::vector<std::string>{"A_folder", "b_folder"}));

  QTest::keyClick(list_, Qt::Key_F5);
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"A_folder", "b_folder", "e_folder", "a.txt",
                                                    "c.txt", "d.txt"}));
  EXPECT_FALSE(list_->HasSelection());
  // A selected item that is still there stays selected.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre("c.txt"));
  QTest::keyClick(list_, Qt::Key_F5);
  EXPECT_EQ(list_->SelectedPath(), root_ + "/c.txt");

  // F5 in the tree reads the folders again and keeps the selected one.
  QTest::keyClick(tree_, Qt::Key_F5);
  EXPECT_EQ(tree_->SelectedPath(), root_);
  EXPECT_EQ(TreeNames(root_), (std::vector<std::string>{"A_folder", "b_folder", "e_folder"}));
}

// A name in another encoding (Latin-1 "a_\xe9t\xe9") is shown with U+FFFD for the bytes that
// are no UTF-8, and its path keeps the real bytes.
TEST_F(ShellViews, NamesThatAreNoUtf8AreShownAndKeepTheirBytes) {
  const std::string file = "a_\xe9t\xe9.txt";
  const std::string folder = "f_\xff";
  MakeFile(root_ + "/" + file);
  MakeFolder(root_ + "/" + folder);
  MakeFile(root_ + "/" + folder + "/" + file);
  ShowRootFolder();
  const std::string shownFile = "a_\xEF\xBF\xBDt\xEF\xBF\xBD.txt";
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"A_folder", "b_folder", "f_\xEF\xBF\xBD",
                                                    "a.txt", shownFile, "B.txt", "c.txt"}));
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, Centre(file));
  EXPECT_EQ(list_->SelectedPath(), root_ + "/" + file);

  EXPECT_EQ(TreeNames(root_), (std::vector<std::string>{"A_folder", "b_folder", "f_\xEF\xBF\xBD"}));
  tree_->SelectFolder(root_ + "/" + folder);
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/" + folder);
  EXPECT_EQ(list_->FolderPath(), root_ + "/" + folder);
  EXPECT_EQ(Names(list_), std::vector<std::string>{shownFile});
  EXPECT_TRUE(list_->FolderModel()->IndexOf(file).isValid());
  // The temporary folder cannot remove names that are no UTF-8.
  EXPECT_EQ(::unlink((root_ + "/" + folder + "/" + file).c_str()), 0);
  EXPECT_EQ(::rmdir((root_ + "/" + folder).c_str()), 0);
  EXPECT_EQ(::unlink((root_ + "/" + file).c_str()), 0);
}

// The list's rows start at its model's top, so its accessible table holds every item of the
// folder, each named by its name.
TEST_F(ShellViews, EveryItemOfTheFolderIsAnAccessibleChildOfTheList) {
  ShowRootFolder();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* item = list->child(i);
    if (item && item->role() == QAccessible::ListItem) {
      names.push_back(item->text(QAccessible::Name).toStdString());
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A_folder", "b_folder", "a.txt", "B.txt", "c.txt"}));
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
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(root_ + "/d.txt")); }));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(root_ + "/c.txt")));
  EXPECT_EQ(Names(list_),
            (std::vector<std::string>{"A_folder", "b_folder", "a.txt", "B.txt", "d.txt"}));
  EXPECT_EQ(list_->SelectedPath(), root_ + "/d.txt");

  // A name another item has is refused, and so is one with a separator.
  for (const char* taken : {"a.txt", "b_folder/y.txt"}) {
    QTest::keyClick(list_, Qt::Key_F2);
    editor = list_->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(taken);
    QTest::keyClick(editor, Qt::Key_Return);
    // The text reaches the model before the editor goes.
    const QPointer<QLineEdit> closing = editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << taken;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root_ + "/d.txt"))) << taken;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(root_ + "/b_folder/y.txt"))) << taken;
  }
}

TEST_F(ShellViews, TreeDoubleClickReportsTheClickedFolder) {
  ShowRootFolder();
  TFolderTreeModel* model = tree_->FolderModel();
  tree_->expand(model->IndexOf(root_));
  const QModelIndex child = model->IndexOf(root_ + "/b_folder");
  tree_->scrollTo(child);
  const QPoint centre = tree_->visualRect(child).center();
  QSignalSpy dblClicks(tree_, &TShellTreeView::DblClick);
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(tree_->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(dblClicks.count(), 1);
  EXPECT_EQ(tree_->SelectedPath(), root_ + "/b_folder");
  EXPECT_EQ(list_->FolderPath(), root_ + "/b_folder");
}

// The tree shows no header, so a reader finds no header text ("1" by default) before the
// folders.
TEST_F(ShellViews, TheTreeTellsAReaderNoHeaderText) {
  ShowRootFolder();
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(tree_);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> headers, folders;
  for (int i = 0; i < tree->childCount(); ++i) {
    QAccessibleInterface* child = tree->child(i);
    if (child == nullptr) continue;
    auto& names = child->role() == QAccessible::ColumnHeader ? headers : folders;
    names.push_back(child->text(QAccessible::Name).toStdString());
  }
  EXPECT_EQ(headers, std::vector<std::string>(headers.size(), ""));
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), "/");
}

// The names of a view's accessible children that claim the focus, by its children and by its
// table's cells (a reader asks either way).
std::vector<std::string> FocusedItems(QWidget* view) {
  std::vector<std::string> names;
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
  if (accessible == nullptr) return {"no interface"};
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (child && child->state().focused)
      names.push_back(child->text(QAccessible::Name).toStdString());
  }
  if (QAccessibleTableInterface* table = accessible->tableInterface()) {
    for (int row = 0; row < table->rowCount(); ++row) {
      QAccessibleInterface* cell = table->cellAt(row, 0);
      if (cell && cell->state().focused)
        names.push_back("cell " + cell->text(QAccessible::Name).toStdString());
    }
  }
  if (QAccessibleInterface* focus = accessible->focusChild())
    names.push_back("focus child " + focus->text(QAccessible::Name).toStdString());
  return names;
}

// Only the object with the keyboard focus claims it: a view's current item while its view
// has the focus, nothing in a view that another control has it from.
TEST_F(ShellViews, OnlyTheViewWithTheFocusHasAFocusedItem) {
  auto* other = new QLineEdit;
  window_->layout()->addWidget(other);
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  ShowRootFolder();
  list_->setCurrentIndex(list_->FolderModel()->IndexOf("B.txt"));
  const std::string root = QFile::decodeName(QByteArray::fromStdString(root_)).toStdString();
  const std::string rootName = root.substr(root.rfind('/') + 1);
  const std::vector<std::string> listFocused{"B.txt", "cell B.txt", "focus child B.txt"};
  const std::vector<std::string> none;
  struct Case {
    QWidget* focus;
    std::vector<std::string> list, tree;
  };
  auto check = [&](const char* step) {
    for (const Case& c : std::vector<Case>{{other, none, none},
                                           {list_, listFocused, none},
                                           {tree_, none, {rootName, "focus child " + rootName}},
                                           {other, none, none}}) {
      c.focus->setFocus();
      ASSERT_TRUE(c.focus->hasFocus()) << step;
      const char* where = c.focus == other ? "another control" : c.focus == list_ ? "list" : "tree";
      EXPECT_EQ(FocusedItems(list_), c.list) << step << ", focus in " << where;
      std::vector<std::string> tree = FocusedItems(tree_);
      // The tree's table has one column of folders: its cells are its children.
      tree.erase(std::remove_if(tree.begin(), tree.end(),
                                [](const std::string& n) { return n.rfind("cell ", 0) == 0; }),
                 tree.end());
      EXPECT_EQ(tree, c.tree) << step << ", focus in " << where;
    }
  };
  check("first shown");
  // Qt makes its items afresh when the rows change: the new ones are ours as well. (While a
  // reader runs Qt tells the views' tables of the change; the offscreen platform runs none.)
  list_->OpenFolder(root_ + "/b_folder");
  ASSERT_EQ(list_->FolderPath(), root_ + "/b_folder");
  list_->OpenFolder(root_);
  ASSERT_EQ(list_->FolderPath(), root_);
  for (QWidget* view : std::initializer_list<QWidget*>{list_, tree_}) {
    QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::queryAccessibleInterface(view)->tableInterface()->modelChange(&reset);
  }
  list_->setCurrentIndex(list_->FolderModel()->IndexOf("B.txt"));
  tree_->setCurrentIndex(tree_->FolderModel()->IndexOf(root_));
  check("after another folder");
}

}  // namespace
