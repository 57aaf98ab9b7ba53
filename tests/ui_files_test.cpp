// The file-selection, loading, save, help and exit screens, driven through the window's own
// controls and menu commands over folders and data files that each test writes itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "tests/window_fixture.h"
#include "ui/Unit1.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/folder_views.h"
#include "widgets/grid.h"
#include "widgets/labels.h"

namespace {

// A file that cannot be opened gives the marker "<missing>" instead of an empty string, so a
// comparison that fails tells an absent file apart from one that was written empty.
std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

// The text a control shows; for the grid, every cell, row by row.
QString TextOf(QWidget* control) {
  // The first cast that succeeds decides the text. Each result is the control's own current
  // content, so two snapshots can be compared as plain strings whatever kind of control they came
  // from.
  if (auto* text = qobject_cast<TStaticText*>(control)) return text->Caption();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentText();
  if (auto* grid = qobject_cast<TStringGrid*>(control)) {
    QString cells;
    for (int r = 0; r < grid->RowCount(); ++r) {
      // A cell is followed by "|" even when it is empty, so an emptied cell still shows up. Rows
      // have no mark of their own: "1|2|3|4|" could be 2 x 2 or 1 x 4, which is why the tests
      // check the grid's size or Order as well.
      for (int c = 0; c < grid->ColCount(); ++c) cells += grid->Cells(c, r) + "|";
    }
    return cells;
  }
  // A control of another kind gives an empty text, so a snapshot compares just its visibility,
  // geometry and enabled state.
  return {};
}

// State of one control at one moment, held by value so that it stays as it was while the window
// changes.
struct ControlState {
  bool visible;
  QRect geometry;
  bool enabled;
  QString text;
};

// Everything a screen command may change: the working controls, the three menu commands
// that change, and the globals.
struct WindowState {
  // The pairs stay in the order of WorkingControls(). ExpectSameState matches two snapshots by
  // index and uses the name only in failure messages.
  std::vector<std::pair<std::string, ControlState>> controls;
  bool calculate, saveData, saveResult;
  int gridTop, saveMode, order;
  TMatrix matrix;
};

// A control that a screen shows, and where.
struct Shown {
  // Not owned: the pointer is compared by identity with the working controls, so it must be one of
  // the form's own controls.
  QWidget* control;
  QPoint pos;
};

// Fixture with a fresh folder tree for each test: "data" holds input files and the subfolder
// "sub", "out" starts empty and receives saves. The helpers act through mouse clicks and commands,
// because several rules tested here depend on which event came first.
class UiFiles : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the set-up would go on here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(temp_.isValid());
    data_ = temp_.path() + "/data";
    out_ = temp_.path() + "/out";
    // mkpath creates the missing parents too, so this one call makes both "data" and "data/sub".
    ASSERT_TRUE(QDir().mkpath(data_ + "/sub"));
    ASSERT_TRUE(QDir().mkpath(out_));
    // The files share one layout: the order n on the first line, then n rows of n entries
    // separated by blanks, with CR LF line ends. The saving tests compare whole files against the
    // same layout.
    Write("m1.txt", "1\r\n-2.5\r\n");
    Write("m2.txt", "2\r\n1 2\r\n3 4\r\n");
    // The last entry is 10 and not 9 so that the determinant is not zero: 1*(50-48) - 2*(40-42) +
    // 3*(32-35) = 2 + 4 - 9 = -3.
    Write("m3.txt", "3\r\n1 2 3\r\n4 5 6\r\n7 8 10\r\n");
    std::string ten = "10\r\n";
    for (int r = 0; r < 10; ++r) {
      // Gives 1 to 100 row by row: r=0, c=0 is 1 and r=9, c=9 is 100. The tenth entry of a row is
      // followed by the line end instead of a blank.
      for (int c = 0; c < 10; ++c) ten += IntToStr(r * 10 + c + 1) + (c < 9 ? " " : "\r\n");
    }
    Write("m10.txt", ten);
    // The remaining three files each fail in their own way: an order outside 1 to 10, an order
    // that is no integer, and a bad entry that comes only in the second row, after "9 9" has been
    // read without trouble.
    Write("zero.txt", "0\r\n");
    Write("bad.txt", "abc\r\n");
    Write("badrow.txt", "2\r\n9 9\r\nx 4\r\n");
  }

  // Creates the file or replaces its content, since WriteOnly truncates; one test relies on that
  // to rewrite m2.txt. The name may include the subfolder, as in "sub/in.txt". Without the Text
  // flag the bytes go out unchanged, CR LF included. A failed ASSERT ends this helper, not the
  // test that called it.
  void Write(const QString& name, const std::string& bytes) {
    QFile file(data_ + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // The working controls by name.
  static std::vector<std::pair<std::string, QWidget*>> NamedControls() {
    std::vector<std::pair<std::string, QWidget*>> named;
    for (QWidget* control : WorkingControls()) {
      named.emplace_back(control->objectName().toStdString(), control);
    }
    return named;
  }

  // Taken before and after an action that must change nothing, and handed in pairs to
  // ExpectSameState. The globals are copied as well, because a half-done load could alter them
  // without any visible sign.
  WindowState Snapshot() {
    WindowState state{};
    for (const auto& [name, control] : NamedControls()) {
      // isHidden() reads the control's own flag, so the result does not depend on whether the
      // window itself is on screen.
      state.controls.push_back(
          {name,
           {!control->isHidden(), control->geometry(), control->isEnabled(), TextOf(control)}});
    }
    state.calculate = form->Calculeaz1->isEnabled();
    state.saveData = form->Salveazdateinfiier1->isEnabled();
    state.saveResult = form->Salveazrezultatul1->isEnabled();
    state.gridTop = GridTop;
    state.saveMode = SaveMode;
    state.order = Order;
    state.matrix = Matrix;
    return state;
  }

  // Uses EXPECT throughout, so one run reports each difference and not just the first. Both states
  // must come from Snapshot(): entry i of one is taken to be the same control as entry i of the
  // other.
  static void ExpectSameState(const WindowState& before, const WindowState& after) {
    for (size_t i = 0; i < before.controls.size(); ++i) {
      const auto& [name, a] = before.controls[i];
      const ControlState& b = after.controls[i].second;
      EXPECT_EQ(a.visible, b.visible) << name;
      EXPECT_EQ(a.geometry, b.geometry) << name;
      EXPECT_EQ(a.enabled, b.enabled) << name;
      // Compared as std::string so that a failure prints readable text.
      EXPECT_EQ(a.text.toStdString(), b.text.toStdString()) << name;
    }
    EXPECT_EQ(before.calculate, after.calculate);
    EXPECT_EQ(before.saveData, after.saveData);
    EXPECT_EQ(before.saveResult, after.saveResult);
    EXPECT_EQ(before.gridTop, after.gridTop);
    EXPECT_EQ(before.saveMode, after.saveMode);
    EXPECT_EQ(before.order, after.order);
    EXPECT_EQ(before.matrix, after.matrix);
  }

  // The shown controls stand where given; every other working control is hidden. Label1
  // is never hidden.
  void ExpectScreen(const std::vector<Shown>& shown) {
    for (const auto& [name, control] : NamedControls()) {
      // Stays null for a control that is not in the list, and null is what then demands that the
      // control be hidden. A test therefore lists the complete screen, not merely the controls it
      // is interested in.
      const Shown* expected = nullptr;
      for (const Shown& s : shown) {
        if (s.control == control) expected = &s;
      }
      EXPECT_EQ(!control->isHidden(), expected != nullptr) << name;
      if (expected != nullptr) {
        // Checks the position alone; sizes that depend on the order are checked by the tests
        // themselves.
        EXPECT_EQ(control->pos(), expected->pos) << name;
      }
    }
    EXPECT_FALSE(form->Label1->isHidden());
  }

  // One flag covers both save commands because these tests expect them to be enabled and disabled
  // together.
  void ExpectMenus(bool calculate, bool saves) {
    EXPECT_EQ(form->Calculeaz1->isEnabled(), calculate);
    EXPECT_EQ(form->Salveazdateinfiier1->isEnabled(), saves);
    EXPECT_EQ(form->Salveazrezultatul1->isEnabled(), saves);
  }

  // The file-selection screen with the data folder in the list.
  void OpenFileScreenOnData() {
    // The command comes first, as it is what shows the list; the list is then pointed at the
    // test's folder, whatever folder it showed before.
    form->Incarcdatedinfisier1->trigger();
    TShellListView* list = form->ShellListView1;
    list->OpenFolder(data_.toStdString());
  }

  // The point is in viewport coordinates, as the click helpers need. A default QRect spans (0,0)
  // to (-1,-1) and its centre comes out as the null point (0,0), which is how one test waits for
  // an item to be laid out.
  QPoint ItemCentre(const std::string& name) {
    TShellListView* list = form->ShellListView1;
    const QModelIndex index = list->FolderModel()->IndexOf(name);
    return list->visualRect(index).center();
  }
  // Four pixels in from the bottom right corner. This is empty only while the items do not reach
  // that far, so a test folder with many more files would make a click here hit one of them.
  QPoint EmptyArea() {
    QWidget* viewport = form->ShellListView1->viewport();
    return {viewport->width() - 4, viewport->height() - 4};
  }
  // The event goes to the viewport, since that is the widget of an item view that receives the
  // mouse.
  void ClickAt(QPoint at) {
    QTest::mouseClick(form->ShellListView1->viewport(), Qt::LeftButton, {}, at);
  }
  void ClickItem(const std::string& name) { ClickAt(ItemCentre(name)); }
  void DoubleClickItem(const QString& name) {
    QWidget* viewport = form->ShellListView1->viewport();
    // The point is worked out once, before the first click: the double click on a folder replaces
    // the items, and the name could then no longer be looked up. The single click ahead of it also
    // matters, as it is what selects the item and brings up "Deschide".
    const QPoint at = ItemCentre(name.toStdString());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  }
  // Selects the file in the list and presses "Deschide".
  void Open(const QString& name) {
    // The click has to come first, for it enables "Deschide"; click() on a disabled button does
    // nothing.
    ClickItem(name.toStdString());
    form->Button5->click();
  }

  // A double click on the folder in the save screens' tree.
  void ChooseSaveFolder(const QString& path) { ChooseSaveFolder(path.toStdString()); }
  // Takes the path as bytes, so a folder whose name is not UTF-8 can be chosen too. The QString
  // overload above passes through here.
  void ChooseSaveFolder(const std::string& path) {
    TShellTreeView* tree = form->ShellTreeView2;
    tree->SelectFolder(path);
    const QModelIndex index = tree->FolderModel()->IndexOf(path);
    // A row has an empty rectangle until the tree has laid it out, and a click computed from that
    // would miss the folder. The wait runs the event loop until the row has its place or the time
    // is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->visualRect(index).isEmpty(); }));
    const QPoint at = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }

  // Deletes the folder tree when the fixture is destroyed, so nothing a test writes there survives
  // it.
  QTemporaryDir temp_;
  // Both are set in SetUp and are absolute or relative just as the temporary folder's path is;
  // neither ends in a slash, so names are joined with "/".
  QString data_, out_;
};

// Text of the order line up to the number; tests append the expected order, as in kOrder + "3".
const QString kOrder = "Ordinul determinantului este n=";

// One step of a screen's life and what the window shows after it.
struct Step {
  const char* name;
  // Does the action. RunSteps then compares the window with the shown list and finally runs check
  // for what is particular to this step.
  std::function<void()> act;
  std::vector<Shown> shown;
  std::function<void()> check;
};

// The steps share one window and build on each other, so their order is part of the test: a step
// starts from whatever the one before it left. The trace puts the step's name into a failure
// message, which would otherwise point at the same few lines for all steps.
void RunSteps(const std::vector<Step>& steps, const std::function<void(const Step&)>& expect) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    expect(step);
    step.check();
  }
}

TEST_F(UiFiles, FileScreenFromTheMenuThroughClicksToALoad) {
  TForm1& f = *form;
  // A computed result (1*4 - 2*3 = -2) is put in place first, so that opening the file screen has
  // something to hide and save commands to disable.
  Compute(2, {"1", "2", "3", "4"});
  ASSERT_EQ(f.LabeledEdit3->text().toStdString(), "-2");
  const std::vector<Shown> selection = {
      {f.Label2, {8, 0}}, {f.ShellTreeView1, {8, 24}}, {f.ShellListView1, {208, 24}}};
  // Puts the three controls of the bare selection screen in front of the extra ones, so a step
  // names only what it adds.
  auto with = [&](std::vector<Shown> more) {
    more.insert(more.begin(), selection.begin(), selection.end());
    return more;
  };
  const std::vector<Step> steps = {
      {"menu", [&] { f.Incarcdatedinfisier1->trigger(); }, selection,
       [&] {
         EXPECT_EQ(f.Label2->text().toStdString(), "Selectati fisierul:");
         EXPECT_TRUE(f.Button5->isEnabled());  // as the form made it
         EXPECT_TRUE(f.StringGrid1->isEnabled());
         ExpectMenus(false, false);
         EXPECT_EQ(GridTop, 52);
       }},
      {"click on a file",
       [&] {
         TShellListView* list = f.ShellListView1;
         list->OpenFolder(data_.toStdString());
         ClickItem("m3.txt");
       },
       with({{f.Button5, {456, 24}}}), [&] { EXPECT_TRUE(f.Button5->isEnabled()); }},
      {"click on the empty area", [&] { ClickAt(EmptyArea()); }, with({{f.Button5, {456, 24}}}),
       [&] {
         // Clicking where there is no item clears the selection and greys "Deschide", but leaves
         // the button in place.
         EXPECT_FALSE(f.ShellListView1->HasSelection());
         EXPECT_FALSE(f.Button5->isEnabled());
       }},
      {"selection moved with the keyboard",
       [&] { QTest::keyClick(f.ShellListView1, Qt::Key_Down); }, with({{f.Button5, {456, 24}}}),
       [&] {
         EXPECT_TRUE(f.ShellListView1->HasSelection());
         // The key selects an item, yet the button stays grey: in this screen its state follows
         // clicks in the list, not the selection.
         EXPECT_FALSE(f.Button5->isEnabled());
       }},
      {"double click on a file", [&] { DoubleClickItem("m3.txt"); },
       with({{f.Button5, {456, 24}},
             {f.Label4, {8, 184}},
             {f.Label3, {8, 208}},
             {f.StringGrid1, {8, 232}},
             {f.Button7, {144, 232}}}),
       [&] {
         // Enabled by the first click of the double click; the load itself does not touch it, as
         // the Enter test shows with a grey button.
         EXPECT_TRUE(f.Button5->isEnabled());
         EXPECT_EQ(f.Label4->text(), kOrder + "3");
         // The expected sizes follow 34*n + 4 by 18*n + 4, here 106 x 58 for n = 3. Button7 stands
         // 38 to the right of that width: 106 + 38 = 144.
         EXPECT_EQ(f.StringGrid1->size(), QSize(106, 58));
         EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "1|2|3|4|5|6|7|8|10|");
         EXPECT_TRUE(f.StringGrid1->isEnabled());
         ExpectMenus(true, false);
         // The loaded grid starts at 232, below the folder views; before the load GridTop was 52.
         EXPECT_EQ(GridTop, 232);
         EXPECT_EQ(Order, 3);
         EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
       }},
      {"away and back",
       [&] {
         // Returning shows the bare selection screen again, without the loaded grid or the button,
         // while both folder views keep the folder they were in.
         f.Introduceredate1->trigger();
         f.Incarcdatedinfisier1->trigger();
       },
       selection,
       [&] {
         EXPECT_EQ(f.ShellListView1->FolderPath(), data_.toStdString());
         EXPECT_EQ(f.ShellTreeView1->SelectedPath(), data_.toStdString());
       }},
  };
  RunSteps(steps, [&](const Step& step) { ExpectScreen(step.shown); });

  // The loaded matrix computes from the grid.
  DoubleClickItem("m3.txt");
  // Works because the file has just been loaded once more: the file command disables calculating,
  // and trigger() on a disabled action does nothing.
  f.Calculeaz1->trigger();
  EXPECT_EQ(f.LabeledEdit3->text().toStdString(), "-3");
  ExpectMenus(true, true);
}

TEST_F(UiFiles, DoubleClickOnAFolderOpensItAndDeschideThenFindsNothing) {
  TForm1& f = *form;
  OpenFileScreenOnData();
  DoubleClickItem("sub");
  EXPECT_EQ(f.ShellListView1->FolderPath(), (data_ + "/sub").toStdString());
  // The folder's items are new and none is selected, although the button is still enabled from the
  // first click. That combination is what the message box below is for.
  EXPECT_FALSE(f.ShellListView1->HasSelection());
  // As the first click of the two left it.
  EXPECT_FALSE(f.Button5->isHidden());
  EXPECT_TRUE(f.Button5->isEnabled());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

  f.Button5->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, TBoxKind::Message);
  EXPECT_EQ(boxes[0].text, "Nu ati selectat niciun fisier!");
  EXPECT_TRUE(f.StringGrid1->isHidden());
  // No load has taken place in this test, so the order is still the initial 0.
  EXPECT_EQ(Order, 0);
}

// Enter is the keyboard's double click: on a file in the list it loads the file, on a folder
// it opens it, and on a folder of a save screen's tree it shows the path and name fields.
// Moving the selection with the keys still leaves "Deschide" alone.
TEST_F(UiFiles, EnterOpensFilesAndFoldersAndChoosesTheSaveFolder) {
  TForm1& f = *form;
  OpenFileScreenOnData();
  // Greys "Deschide" beforehand, so that a key wrongly enabling it would be noticed.
  ClickAt(EmptyArea());
  ASSERT_FALSE(f.Button5->isEnabled());
  f.ShellListView1->setFocus();
  const std::string m3 = (data_ + "/m3.txt").toStdString();
  // Steps down until m3.txt is selected, without assuming how the list sorts. The limit of 10
  // covers the eight items of the folder and keeps a broken selection from looping forever.
  for (int i = 0; i < 10 && f.ShellListView1->SelectedPath() != m3; ++i) {
    QTest::keyClick(f.ShellListView1, Qt::Key_Down);
  }
  ASSERT_EQ(f.ShellListView1->SelectedPath(), m3);
  EXPECT_FALSE(f.Button5->isEnabled());
  QTest::keyClick(f.ShellListView1, Qt::Key_Return);
  EXPECT_EQ(Order, 3);
  EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "1|2|3|4|5|6|7|8|10|");
  EXPECT_FALSE(f.Button5->isHidden());
  EXPECT_FALSE(f.Button5->isEnabled());  // as a double click leaves it
  EXPECT_TRUE(f.Calculeaz1->isEnabled());

  QTest::keyClick(f.ShellListView1, Qt::Key_Home);  // the folder "sub"
  QTest::keyClick(f.ShellListView1, Qt::Key_Return);
  EXPECT_EQ(f.ShellListView1->FolderPath(), (data_ + "/sub").toStdString());
  EXPECT_EQ(f.ShellTreeView1->SelectedPath(), (data_ + "/sub").toStdString());
  // Opening a folder loads nothing, so the order of the file loaded before is kept.
  EXPECT_EQ(Order, 3);
  QTest::keyClick(f.ShellListView1, Qt::Key_Backspace);
  EXPECT_EQ(f.ShellListView1->FolderPath(), data_.toStdString());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

  // The save commands are disabled after a load alone; computing first enables them, and without
  // it the next trigger would have no effect.
  f.Calculeaz1->trigger();
  f.Salveazdateinfiier1->trigger();
  ASSERT_TRUE(f.LabeledEdit1->isHidden());
  // Selecting the folder in code does not bring up the path and name fields; the Enter key after
  // it does.
  f.ShellTreeView2->SelectFolder(out_.toStdString());
  QTest::keyClick(f.ShellTreeView2, Qt::Key_Return);
  EXPECT_FALSE(f.LabeledEdit1->isHidden());
  EXPECT_FALSE(f.LabeledEdit2->isHidden());
  EXPECT_EQ(f.LabeledEdit1->text(), out_);
}

// Enter acts on the item with the focus frame, selected or not; opening a folder or going up
// makes an item current (the first one, the folder just left) and selects none, so
// "Deschide" still asks for a chosen file. The save tree starts on the folder it shows.
TEST_F(UiFiles, EnterActsOnTheCurrentItemAndAnOpenedFolderHasOne) {
  TForm1& f = *form;
  Write("sub/in.txt", "1\r\n5\r\n");
  OpenFileScreenOnData();
  TShellListView* list = f.ShellListView1;
  auto currentName = [&] { return list->FolderModel()->Name(list->currentIndex()); };
  list->setFocus();
  // NoUpdate moves the current item without selecting it, which gives the state under test: a
  // focus frame on "sub" and an empty selection.
  list->selectionModel()->setCurrentIndex(list->FolderModel()->IndexOf("sub"),
                                          QItemSelectionModel::NoUpdate);
  ASSERT_FALSE(list->HasSelection());
  // Local type that hides the Step used with RunSteps; its fields hold the expected state after
  // the key.
  struct Step {
    const char* name;
    Qt::Key key;
    std::string folder, current;
    bool selected;
    int order;
  };
  const std::string data = data_.toStdString();
  // Traced through: Enter opens "sub" and makes in.txt current but not selected, order still 0;
  // Enter again loads in.txt, which selects it and sets order 1; Backspace goes up and makes "sub"
  // current, unselected, with order 1 kept.
  const std::vector<Step> steps = {
      {"Enter on a current folder", Qt::Key_Return, data + "/sub", "in.txt", false, 0},
      {"Enter on a current file", Qt::Key_Return, data + "/sub", "in.txt", true, 1},
      {"Backspace", Qt::Key_Backspace, data, "sub", false, 1},
  };
  for (const Step& step : steps) {
    QTest::keyClick(list, step.key);
    EXPECT_EQ(list->FolderPath(), step.folder) << step.name;
    EXPECT_EQ(currentName(), step.current) << step.name;
    EXPECT_EQ(list->HasSelection(), step.selected) << step.name;
    EXPECT_EQ(Order, step.order) << step.name;
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

  f.Calculeaz1->trigger();
  f.Salveazdateinfiier1->trigger();
  TShellTreeView* tree = f.ShellTreeView2;
  // Encoded to bytes because the folder model gives its paths as byte strings.
  const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
  EXPECT_EQ(tree->FolderModel()->Path(tree->currentIndex()), home);
  EXPECT_FALSE(tree->HasSelection());
  // The tree has a current folder but no selection, so this shows that Enter takes the path from
  // the current item.
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(f.LabeledEdit1->text().toStdString(), home);
}

// A file or folder named in another encoding (Latin-1 "\xe9") is listed with U+FFFD in its
// name and opened, or saved into, by its real bytes.
TEST_F(UiFiles, NamesThatAreNoUtf8AreOpenedAndSavedIntoByTheirBytes) {
  TForm1& f = *form;
  const std::string file = data_.toStdString() + "/\xe9t\xe9.txt";
  const std::string folder = out_.toStdString() + "/d_\xff";
  {
    // Made with the C library, since a QString cannot carry these bytes: turned into a QString and
    // back, the name would be a different one.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("1\r\n4\r\n", out);
    std::fclose(out);
  }
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  OpenFileScreenOnData();
  // ClickItem takes the byte string and finds the item by its real name, not by the text with
  // U+FFFD that is displayed.
  ClickItem("\xe9t\xe9.txt");
  f.Button5->click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Order, 1);
  EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "4|");

  f.Calculeaz1->trigger();
  f.Salveazdateinfiier1->trigger();
  ChooseSaveFolder(folder);
  // The field shows the replacement character, so its text is not the folder's true path. The save
  // below must still reach the real folder, which is proved by opening r.txt through the original
  // bytes.
  EXPECT_EQ(f.LabeledEdit1->text(), out_ + "/d_\uFFFD");
  QTest::keyClicks(f.LabeledEdit2, "r");
  f.Button8->click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  std::FILE* saved = std::fopen((folder + "/r.txt").c_str(), "rb");
  ASSERT_NE(saved, nullptr);
  // Zero-filled and larger than the six bytes expected, so the content is still terminated when it
  // is turned into a string.
  char bytes[16] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, saved), 6u);
  std::fclose(saved);
  EXPECT_EQ(std::string(bytes), "1\r\n4\r\n");
  // A folder typed into the field is taken as typed.
  f.LabeledEdit1->setText(out_);
  // The name field was emptied by the save before, so the file is called just "t". Typing the name
  // also enables the button again.
  QTest::keyClicks(f.LabeledEdit2, "t");
  f.Button8->click();
  EXPECT_EQ(ReadBytes(out_ + "/t.txt"), "1\r\n4\r\n");
  // The temporary folder cannot remove names that are no UTF-8.
  EXPECT_EQ(::unlink((folder + "/r.txt").c_str()), 0);
  // rmdir removes only an empty folder, so r.txt had to go first.
  EXPECT_EQ(::rmdir(folder.c_str()), 0);
  EXPECT_EQ(::unlink(file.c_str()), 0);
}

TEST_F(UiFiles, LoadSizesTheGridAndPlacesTheButtonForTheOrder) {
  struct Case {
    const char* file;
    int order;
    QSize grid;
    // Left edge of Button7, the grid's width plus 38: 38 + 38 = 76 for order 1 and 344 + 38 = 382
    // for order 10.
    int buttonLeft;
    const char* cells;  // every cell of the grid, row by row
  };
  // Must outlive the table below, which keeps only the pointer from c_str().
  std::string ten;
  for (int i = 1; i <= 100; ++i) ten += IntToStr(i) + "|";
  const std::vector<Case> cases = {
      {"m1.txt", 1, {38, 22}, 76, "-2.5|"},
      {"m10.txt", 10, {344, 184}, 382, ten.c_str()},
      {"m2.txt", 2, {72, 40}, 110, "1|2|3|4|"},
  };
  TForm1& f = *form;
  OpenFileScreenOnData();
  // The orders run 1, 10, 2 in the same window, so the grid has to grow and then shrink. Cells or
  // sizes left over from the order-10 load would show in the last case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.file);
    EXPECT_EQ(Order, c.order);
    EXPECT_EQ(f.Label4->text(), kOrder + QString::fromStdString(IntToStr(c.order)));
    EXPECT_EQ(f.StringGrid1->geometry(), QRect(QPoint(8, 232), c.grid));
    EXPECT_EQ(f.Button7->pos(), QPoint(c.buttonLeft, 232));
    EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), c.cells);
    EXPECT_TRUE(f.Calculeaz1->isEnabled());
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(UiFiles, FailingLoadLeavesTheScreenOrderAndMatrix) {
  struct Case {
    const char* file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"bad.txt", "'abc' is not a valid integer value."},
      {"badrow.txt", "'x' is not a valid floating point value."},
      {"missing.txt", "File not found."},
      {"zero.txt", "Ordinul determinantului din fisier trebuie sa fie intre 1 si 10!"},
  };
  TForm1& f = *form;
  OpenFileScreenOnData();
  // Gives the failures something to damage: a loaded matrix, a shown result and enabled commands.
  // On a bare screen an unwanted reset would go unnoticed.
  Open("m2.txt");
  f.Calculeaz1->trigger();
  ASSERT_FALSE(f.LabeledEdit3->isHidden());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    boxes.clear();
    if (QString(c.file) == "missing.txt") {
      // Listed, then removed before it is opened.
      Write("missing.txt", "1\r\n1\r\n");
      // Refreshes the list so that the new file appears. There is no second refresh after the file
      // is removed, so its item can still be clicked.
      QTest::keyClick(f.ShellListView1, Qt::Key_F5);
      ClickItem("missing.txt");
      QFile::remove(data_ + "/missing.txt");
    } else {
      ClickItem(c.file);
    }
    // Taken after the click on the item, which may itself change "Deschide". What is compared is
    // the effect of the failing load alone.
    const WindowState before = Snapshot();
    f.Button5->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TBoxKind::Error);
    EXPECT_EQ(boxes[0].text, c.message);
    // Covers the matrix too: badrow.txt has a valid first row "9 9", so a loader that stored
    // entries as it read them would leave 9s where m2.txt had 1 and 2.
    ExpectSameState(before, Snapshot());
  }
}

// The program started with a file's name: the window afterwards, and the boxes, are those
// of picking that file in its folder and pressing "Deschide", but for "Deschide" itself,
// which shows once the list is clicked.
TEST_F(UiFiles, AFileNamedAtStartOpensAsDeschideOpensIt) {
  struct Case {
    const char* given;  // as the command line gives it: relative names from the data folder
    const char* file;
    const char* message;  // of the error box, or empty
    const char* order;    // the order line's text afterwards: a failure keeps the last one
  };
  // The order of the cases matters for the expected line: both failing files come after m10.txt,
  // so the text stays at 10 until m1.txt changes it.
  const std::vector<Case> cases = {
      {"m3.txt", "m3.txt", "", "3"},
      {"<data>/m10.txt", "m10.txt", "", "10"},
      {"<data>/bad.txt", "bad.txt", "'abc' is not a valid integer value.", "10"},
      {"badrow.txt", "badrow.txt", "'x' is not a valid floating point value.", "10"},
      {"m1.txt", "m1.txt", "", "1"},
  };
  TForm1& f = *form;
  // Back in the start folder however the test ends: data_ goes with the fixture.
  struct TBack {
    QString folder;
    // Runs also when an ASSERT leaves the test early. Without it the process would stay in a
    // folder that is about to be deleted, and later tests would start there.
    ~TBack() { QDir::setCurrent(folder); }
  } const back{QDir::currentPath()};
  ASSERT_TRUE(QDir::setCurrent(data_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    boxes.clear();
    const QString given = QString(c.given).replace("<data>", data_);
    // The error box of a failing file ends up in boxes, where it is compared with the one
    // "Deschide" produces.
    RunGuarded([&] { OpenDataFile(given.toStdString()); });
    EXPECT_EQ(f.ShellListView1->FolderPath(), data_.toStdString());
    EXPECT_EQ(f.Label4->text(), kOrder + c.order);
    // A failure leaves the file-selection screen alone.
    EXPECT_EQ(f.StringGrid1->isHidden(), *c.message != '\0');
    EXPECT_TRUE(f.Button5->isHidden());
    // First half of the comparison: the state after opening by name. The same file is then opened
    // by hand and the two states are compared.
    WindowState atStart = Snapshot();
    const std::vector<std::string> startBoxes = BoxTexts();
    EXPECT_EQ(startBoxes,
              (*c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}));

    boxes.clear();
    // The list shows the data folder already.
    f.Incarcdatedinfisier1->trigger();
    // Coming back to the screen, the list may not have laid out its items yet; a null centre means
    // there is nothing to click on so far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ItemCentre(c.file).isNull(); }));
    Open(c.file);
    EXPECT_EQ(BoxTexts(), startBoxes);
    for (auto& [name, control] : atStart.controls) {
      // The one allowed difference. Picking the file by hand involves a click, which shows
      // "Deschide", so the earlier state is adjusted before the comparison.
      if (name == "Button5") control.visible = true;
    }
    ExpectSameState(atStart, Snapshot());
  }
  EXPECT_EQ(TextOf(f.StringGrid1).left(5).toStdString(), "-2.5|");
}

TEST_F(UiFiles, SecondLoadReplacesTheFirstAndHidesItsResult) {
  TForm1& f = *form;
  OpenFileScreenOnData();
  Open("m3.txt");
  f.Calculeaz1->trigger();
  ASSERT_EQ(f.LabeledEdit3->text().toStdString(), "-3");
  // An edit in the first cell, so that the second load has to replace a changed entry as well as
  // the old file's values.
  f.StringGrid1->SetCells(0, 0, "99");

  Open("m2.txt");
  EXPECT_EQ(f.Label4->text(), kOrder + "2");
  EXPECT_EQ(f.StringGrid1->size(), QSize(72, 40));
  EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "1|2|3|4|");
  EXPECT_TRUE(f.LabeledEdit3->isHidden());
  EXPECT_TRUE(f.LabeledEdit4->isHidden());
  EXPECT_EQ(f.Button7->pos(), QPoint(110, 232));
  // The save commands stay enabled although the result is hidden, because the earlier computation
  // is still there to be saved.
  ExpectMenus(true, true);

  // An edited cell gives way to the file's entry when the same file is loaded again.
  f.StringGrid1->SetCells(1, 1, "7");
  DoubleClickItem("m2.txt");
  EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "1|2|3|4|");
}

TEST_F(UiFiles, SaveScreensShowAndSaveTheLastComputation) {
  TForm1& f = *form;
  Compute(2, {"1", "2", "3", "4"});
  // Another order picked after computing: the save screens still show and save the 2 x 2.
  f.ComboBox1->setCurrentIndex(2);
  // Calls the combo box's handler directly. Index 2 stands for order 3, so the current order now
  // differs from the computed one, and a save screen that used Order would show 3 instead of 2.
  f.ComboBox1Change(f.ComboBox1);
  ASSERT_EQ(Order, 3);

  // The two save screens differ only in the line above the grid and in the button, so those two
  // are the parameters.
  auto screen = [&](QWidget* valueOrMatrix, QPushButton* button) {
    return std::vector<Shown>{{f.Label2, {8, 0}},        {f.ShellTreeView2, {8, 24}},
                              {f.Label4, {8, 184}},      {valueOrMatrix, {8, 208}},
                              {f.StringGrid1, {8, 232}}, {button, {216, 144}}};
  };
  // The path and name fields appear once a folder has been chosen, so the steps before that use
  // the plain screen.
  auto withFields = [&](std::vector<Shown> shown) {
    shown.push_back({f.LabeledEdit1, {216, 64}});
    shown.push_back({f.LabeledEdit2, {216, 104}});
    return shown;
  };
  auto common = [&] {
    EXPECT_EQ(f.Label2->text().toStdString(), "Selectati calea:");
    EXPECT_EQ(f.Label4->text(), kOrder + "2");
    EXPECT_EQ(f.StringGrid1->size(), QSize(72, 40));
    EXPECT_EQ(TextOf(f.StringGrid1).toStdString(), "1|2|3|4|");
    // The grid is greyed here, as it shows what will be saved and is not for editing.
    EXPECT_FALSE(f.StringGrid1->isEnabled());
    ExpectMenus(false, true);
  };
  const std::vector<Step> steps = {
      {"save data", [&] { f.Salveazdateinfiier1->trigger(); }, screen(f.Label3, f.Button8),
       [&] {
         common();
         // Both save buttons start grey; they wait for a path and a name.
         EXPECT_FALSE(f.Button8->isEnabled());
         EXPECT_EQ(SaveMode, 1);
       }},
      {"save result", [&] { f.Salveazrezultatul1->trigger(); }, screen(f.Label7, f.Button1),
       [&] {
         common();
         EXPECT_EQ(f.Label7->text().toStdString(), "Valoarea determinantului este -2");
         EXPECT_FALSE(f.Button1->isEnabled());
         EXPECT_EQ(SaveMode, 2);
       }},
      {"double click on a folder", [&] { ChooseSaveFolder(out_); },
       withFields(screen(f.Label7, f.Button1)),
       [&] {
         EXPECT_EQ(f.LabeledEdit1->text(), out_);
         EXPECT_EQ(f.LabeledEdit2->text(), "");
         EXPECT_FALSE(f.Button1->isEnabled());
       }},
      {"name typed", [&] { QTest::keyClicks(f.LabeledEdit2, "r"); },
       withFields(screen(f.Label7, f.Button1)),
       [&] {
         EXPECT_TRUE(f.Button1->isEnabled());
         // Typing a name enables the button of the open screen and leaves the other screen's
         // button alone.
         EXPECT_FALSE(f.Button8->isEnabled());
       }},
      {"result saved", [&] { f.Button1->click(); }, withFields(screen(f.Label7, f.Button1)),
       [&] {
         EXPECT_EQ(ReadBytes(out_ + "/r.txt"), "-2\r\n");
         EXPECT_EQ(f.LabeledEdit1->text(), out_);
         // After a save the folder is kept and the name is cleared, which greys the button again;
         // a second file in the same folder needs only a new name.
         EXPECT_EQ(f.LabeledEdit2->text(), "");
         EXPECT_FALSE(f.Button1->isEnabled());
       }},
      {"back to save data: the fields keep their texts, hidden",
       [&] { f.Salveazdateinfiier1->trigger(); }, screen(f.Label3, f.Button8),
       [&] {
         EXPECT_EQ(f.LabeledEdit1->text(), out_);
         EXPECT_EQ(SaveMode, 1);
       }},
      {"data saved",
       [&] {
         // The fields were hidden by the change of screen, so the folder is chosen again to show
         // them before a name is typed.
         ChooseSaveFolder(out_);
         QTest::keyClicks(f.LabeledEdit2, "d");
         // Inside a lambda a failed ASSERT leaves only the lambda; the step's other checks still
         // run.
         ASSERT_TRUE(f.Button8->isEnabled());
         f.Button8->click();
       },
       withFields(screen(f.Label3, f.Button8)),
       [&] {
         EXPECT_EQ(ReadBytes(out_ + "/d.txt"), "2\r\n1 2\r\n3 4\r\n");
         EXPECT_EQ(f.LabeledEdit2->text(), "");
         EXPECT_FALSE(f.Button8->isEnabled());
       }},
  };
  RunSteps(steps, [&](const Step& step) { ExpectScreen(step.shown); });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(UiFiles, SaveAfterLoadingAFileReplacesItUnderTheSameName) {
  TForm1& f = *form;
  Write("m2.txt", "2\r\n+1 2 \r\n3 4\r\n");  // as typed by hand
  OpenFileScreenOnData();
  Open("m2.txt");
  f.Calculeaz1->trigger();
  f.Salveazdateinfiier1->trigger();
  ChooseSaveFolder(data_);
  QTest::keyClicks(f.LabeledEdit2, "m2");
  f.Button8->click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  // The file is written from the values and not copied: "+1" becomes "1" and the blank at the end
  // of the first row is gone. No box appeared, so the existing file was replaced without a
  // question.
  EXPECT_EQ(ReadBytes(data_ + "/m2.txt"), "2\r\n1 2\r\n3 4\r\n");
}

TEST_F(UiFiles, NameIsTakenAsTypedAndGetsTxtAdded) {
  TForm1& f = *form;
  Compute(1, {"5"});
  f.Salveazrezultatul1->trigger();
  ChooseSaveFolder(out_);
  // The extension is added without looking at what was typed, hence "abc.txt.txt".
  QTest::keyClicks(f.LabeledEdit2, "abc.txt");
  f.Button1->click();
  EXPECT_EQ(ReadBytes(out_ + "/abc.txt.txt"), "5\r\n");
  EXPECT_FALSE(QFile::exists(out_ + "/abc.txt"));
}

TEST_F(UiFiles, FailingSaveKeepsTheFieldsAndTheButton) {
  TForm1& f = *form;
  Compute(1, {"5"});
  f.Salveazrezultatul1->trigger();
  ChooseSaveFolder(out_);
  // The user edits the folder into one that does not exist.
  const QString missing = out_ + "/missing";
  f.LabeledEdit1->setText(missing);
  // Typed after the path was edited: the button is worked out when the name changes, and with both
  // fields filled it becomes enabled. Whether the folder exists is found out only on saving.
  QTest::keyClicks(f.LabeledEdit2, "r");
  f.Button1->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, TBoxKind::Error);
  EXPECT_EQ(boxes[0].text, "Invalid filename.");
  EXPECT_EQ(f.LabeledEdit1->text(), missing);
  EXPECT_EQ(f.LabeledEdit2->text(), "r");
  // The fields and the button survive the error, so the user can correct the path and press again.
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_FALSE(QFile::exists(missing + "/r.txt"));
}

TEST_F(UiFiles, NameChangeEnablesTheOpenScreensButtonOnly) {
  struct Case {
    int saveMode;
    const char* path;
    const char* name;
    bool enabled;
  };
  // The button needs both texts to be non-empty, and a single blank is enough for that. Mode 1
  // concerns Button8, any other value Button1.
  const std::vector<Case> cases = {
      {1, "/x", "a", true}, {1, "", "a", false}, {1, "/x", "", false},
      {2, "/x", "a", true}, {2, " ", " ", true},  // blanks count
      {0, "/x", "a", true},                       // any other mode: the result button
  };
  TForm1& f = *form;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saveMode) + " '" + c.path + "' '" + c.name + "'");
    // The global is set directly, which allows the value 0 to be tested without a screen that
    // produces it.
    SaveMode = c.saveMode;
    QPushButton* concerned = c.saveMode == 1 ? f.Button8 : f.Button1;
    QPushButton* other = c.saveMode == 1 ? f.Button1 : f.Button8;
    // Tried with the other button both disabled and enabled, since a handler that wrote one fixed
    // state to it would pass one of the two by chance.
    for (bool otherState : {false, true}) {
      other->setEnabled(otherState);
      // Starts from the opposite of the expected state, so the check passes only if the name
      // change really set the button.
      concerned->setEnabled(!c.enabled);
      f.LabeledEdit1->setText(c.path);
      // setText with an unchanged text sends no change signal. In the second round the field
      // already holds the case's name, so going through "z" is what makes the handler run.
      f.LabeledEdit2->setText("z");  // a change that surely happens
      f.LabeledEdit2->setText(c.name);
      EXPECT_EQ(concerned->isEnabled(), c.enabled);
      EXPECT_EQ(other->isEnabled(), otherState);
    }
  }
}

TEST_F(UiFiles, ChoosingAFolderLeavesTheButtonUntilTheNameChanges) {
  TForm1& f = *form;
  Compute(1, {"5"});
  f.Salveazrezultatul1->trigger();
  ChooseSaveFolder(out_);
  // With the path empty, typing "ab" cannot enable the button; this sets up a name that is present
  // while the button is grey.
  f.LabeledEdit1->clear();
  QTest::keyClicks(f.LabeledEdit2, "ab");
  ASSERT_FALSE(f.Button1->isEnabled());
  ChooseSaveFolder(out_);
  EXPECT_EQ(f.LabeledEdit1->text(), out_);
  // Path and name are both filled now, yet the button is still grey: a new path alone does not
  // cause it to be worked out again. The next typed letter does.
  EXPECT_FALSE(f.Button1->isEnabled());
  QTest::keyClicks(f.LabeledEdit2, "c");
  EXPECT_TRUE(f.Button1->isEnabled());

  // The enabled button survives leaving the screen, and saves with the hidden fields.
  f.Descriereametodei1->trigger();
  f.Salveazrezultatul1->trigger();
  EXPECT_TRUE(f.LabeledEdit2->isHidden());
  EXPECT_TRUE(f.Button1->isEnabled());
  // Saves under the hidden texts: the name is "ab" and then "c", so the file is abc.txt in the
  // folder chosen before.
  f.Button1->click();
  EXPECT_EQ(ReadBytes(out_ + "/abc.txt"), "5\r\n");
}

// A reader hears a result where the focus is: the focused control's description tells it,
// and is the control's own again once the focus moves on. The value box tells its new text
// only once it is on screen, as a reader passes over what hidden objects say (the events
// themselves are read in the real-window test).
TEST_F(UiFiles, AReaderHearsEachResultAtTheFocusedControl) {
  TForm1& f = *form;
  struct Case {
    const char* name;
    // Each run starts from the window the previous case left, so the cases cannot be reordered
    // freely: the load, for example, supplies the matrix that the save case computes.
    std::function<QWidget*()> run;  // gives the control that keeps the focus, if one does
    QString told;
  };
  const std::vector<Case> cases = {
      {"a value",
       [&] {
         EnterOrder(2);
         Fill({{"1", "2"}, {"3", "4"}});
         f.Button7->setFocus();
         QTest::keyClick(f.Button7, Qt::Key_Return);
         return f.Button7;
       },
       "Valoarea determinantului este -2"},
      {"the same value again",
       [&] {
         // The end of the previous round moved the focus away and cleared the description, so
         // hearing the same text again shows that it is told anew and not only when the value
         // changes.
         f.Button7->setFocus();
         QTest::keyClick(f.Button7, Qt::Key_Return);
         return f.Button7;
       },
       "Valoarea determinantului este -2"},
      {"an empty cell",
       [&] {
         // An empty cell makes the computation stop with an error value, and also brings up the
         // one message box that the end of the test expects.
         f.StringGrid1->SetCells(0, 0, QString());
         f.StringGrid1->setFocus();
         f.Calculeaz1->trigger();
         return f.StringGrid1;
       },
       "Valoarea determinantului este EROARE!"},
      {"a load",
       [&] {
         OpenFileScreenOnData();
         f.ShellListView1->setFocus();
         // Selects the file through the model instead of clicking, so the focus stays with the
         // list and Enter is what loads the file.
         f.ShellListView1->selectionModel()->setCurrentIndex(
             f.ShellListView1->FolderModel()->IndexOf("m3.txt"),
             QItemSelectionModel::ClearAndSelect);
         QTest::keyClick(f.ShellListView1, Qt::Key_Return);
         return f.ShellListView1;
       },
       "Ordinul determinantului este n=3"},
      {"a save",
       [&] {
         f.Calculeaz1->trigger();
         f.Salveazrezultatul1->trigger();
         f.LabeledEdit1->setText(out_);
         // Set after the path, because the name's change is what enables Button1; a button that is
         // still grey could not take the focus in the next step.
         f.LabeledEdit2->setText(QStringLiteral("r"));
         f.Button1->setFocus();
         QTest::keyClick(f.Button1, Qt::Key_Return);
         // The greyed button passes the focus on.
         return nullptr;
       },
       "Fisierul r.txt a fost salvat"},
  };
  // One entry for each change of the value box's text, telling whether the box was visible at that
  // moment.
  std::vector<bool> shownAtChange;
  QObject::connect(f.LabeledEdit3, &QLineEdit::textChanged,
                   [&] { shownAtChange.push_back(f.LabeledEdit3->isVisible()); });
  for (const Case& c : cases) {
    shownAtChange.clear();
    QWidget* kept = c.run();
    // Read after the action, so in the save case this is whichever control took over the focus
    // from the greyed button.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << c.name;
    if (kept != nullptr) {
      EXPECT_EQ(focused, kept) << c.name;
    }
    EXPECT_EQ(focused->accessibleDescription(), c.told) << c.name;
    // Compares with a list of the same length filled with true, so a case without any change
    // passes as well.
    EXPECT_EQ(shownAtChange, std::vector<bool>(shownAtChange.size(), true)) << c.name;
    // Shown first, since a hidden field cannot take the focus. Moving the focus there must clear
    // the description just checked.
    f.LabeledEdit1->show();
    f.LabeledEdit1->setFocus();
    EXPECT_EQ(focused->accessibleDescription(), QString()) << c.name;
  }
  // The list was cleared at the start of the last case, which computes the loaded matrix. An entry
  // here proves that the connection works and the checks above were not all made on empty lists.
  EXPECT_FALSE(shownAtChange.empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Nu ati introdus elementul din pozitia (1,1)!"});
}

// A screen command moves the focus once: from the old screen's control to the new screen's
// first one, not through each old control as it is hidden.
TEST_F(UiFiles, AScreenCommandMovesTheFocusOnce) {
  TForm1& f = *form;
  // The loaded screen after a computation, the focus in the list.
  OpenFileScreenOnData();
  LoadDataFile((data_ + "/m1.txt").toStdString());
  f.Calculeaz1->trigger();
  f.activateWindow();
  // Focus changes are delivered to the active window only, so the test waits for that before it
  // relies on the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.ShellListView1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.ShellListView1);
  struct Case {
    const char* name;
    QAction* command;
    QWidget* first;
  };
  // Each command starts from the screen of the case before it, so the list is a walk through the
  // screens with a focused control to leave each time.
  const std::vector<Case> cases = {
      {"save data", f.Salveazdateinfiier1, f.ShellTreeView2},
      {"method help", f.Descriereametodei1, f.StaticText1},
      {"usage help", f.Utilizareaaplicatiei1, f.StaticText2},
      {"file screen", f.Incarcdatedinfisier1, f.ShellTreeView1},
      {"entry screen", f.Introduceredate1, f.ComboBox1},
  };
  for (const Case& c : cases) {
    std::vector<QWidget*> gained;
    const auto connection =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
          // A null value means that the focus left without a new owner; only the controls that
          // gained it are counted.
          if (now != nullptr) gained.push_back(now);
        });
    c.command->trigger();
    // Cut before the next round, because the lambda refers to the list declared in this one.
    QObject::disconnect(connection);
    ASSERT_EQ(gained.size(), 1u) << c.name;
    // A control may pass the focus to a child widget inside it, so a descendant of the expected
    // control counts too.
    EXPECT_TRUE(gained.front() == c.first || c.first->isAncestorOf(gained.front())) << c.name;
  }
}

TEST_F(UiFiles, HelpPagesShowTheirExactTextsEachTime) {
  const std::string method =
      "Calculul determinantului se face folosind un algoritm recursiv care are la baza "
      "dezvoltarea unui determinant dupa o linie (coloana). \r"
      "Aplicatia foloseste dezvoltarea determinantului dupa prima linie. \r"
      "Formula de calcul este:";
  // The bullet is the UTF-8 form of U+00BB. It stands in a literal of its own because a hex escape
  // takes in as many hex digits as follow: joined to "Aplicatia" or "Datele", it would swallow the
  // A or the D.
  const std::string usage =
      "\xC2\xBB"
      "Aplicatia permite calcularea valorii determinantilor de ordin cel mult 10.\r\r"
      "\xC2\xBB"
      "Datele de intrare (ordinul determinantului si elementele acestuia) pot fi introduse in "
      "momentul executiei sau pot fi incarcate dintr-un fisier text.\r\r"
      "\xC2\xBB"
      "Structura fisierului este naturala: pe prima linie se scrie ordinul determinantului, "
      "liniile urmatoare cuprinzand elementele, separate cu spatiu, organizate pe linii si "
      "coloane.\r\r"
      "\xC2\xBB"
      "Aplicatia permite salvarea datelor (ordinul si elemetele determinantului) si a "
      "rezultatului (valoarea determinantului) in fisiere text (cu extensia .txt).\r\r"
      "\xC2\xBB"
      "Pentru numerele reale cu zecimale, marca zecimala (\".\" sau \",\") trebuie sa fie in "
      "corcondanta cu configurarea sistemului de operare.\r\r"
      "\xC2\xBB"
      "Aplicatia afiseaza si timpul de executie (in milisecunde). Acesta este semnificativ "
      "pentru valori mari ale ordinului determinantului (n>7).";
  TForm1& f = *form;
  // A computation made beforehand lets the test see that the help pages leave it available: the
  // save commands stay enabled, and the last lines show its result.
  Compute(2, {"1", "2", "3", "4"});
  struct Page {
    QAction* command;
    TStaticText* text;
    // Only a reference, so the strings method and usage above must live as long as the pages do.
    const std::string& expected;
    std::vector<Shown> shown;
  };
  const Page methodPage{f.Descriereametodei1,
                        f.StaticText1,
                        method,
                        {{f.StaticText1, {140, 24}}, {f.Image1, {140, 112}}}};
  const Page usagePage{f.Utilizareaaplicatiei1, f.StaticText2, usage, {{f.StaticText2, {120, 50}}}};
  int step = 0;
  // Covers a page opened twice in a row, a change to the other page, and a return, so a text
  // appended or altered on a second visit would be caught.
  for (const Page* page : {&methodPage, &methodPage, &usagePage, &usagePage, &methodPage}) {
    SCOPED_TRACE(step++);
    page->command->trigger();
    EXPECT_EQ(page->text->Caption().toUtf8().toStdString(), page->expected);
    ExpectScreen(page->shown);
    ExpectMenus(false, true);
  }
  // The formula is decoded when the method page first shows it, filling its box exactly.
  ASSERT_FALSE(f.Image1->Picture().isNull());
  EXPECT_EQ(f.Image1->PictureRect(), QRect(0, 0, 480, 300));
  // From a help page straight to the result of the computation.
  f.Salveazrezultatul1->trigger();
  // The value comes from the computation before the help pages, 1*4 - 2*3 = -2.
  EXPECT_EQ(f.Label7->text().toStdString(), "Valoarea determinantului este -2");
}

TEST_F(UiFiles, ExitAsksAndEndsOnlyOnYes) {
  struct Case {
    const char* answer;
    TModalResult result;
    bool ends;
  };
  // The answer that closes the window has to be last, as the cases share one form.
  const std::vector<Case> cases = {
      {"&No", mrNo, false},
      {"Esc", mrNo, false},
      {"close box", mrCancel, false},
      {"&Yes", mrYes, true},
  };
  TForm1& f = *form;
  Compute(2, {"1", "2", "3", "4"});
  // Leaves an edited cell that differs from the computed matrix, so a refused exit can be seen to
  // keep unsaved input as well.
  f.StringGrid1->SetCells(0, 0, "8");  // being edited
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    boxes.clear();
    // Answers for the boxes in the order they appear. The second one is for the farewell box,
    // which comes up only after Yes.
    answers = {c.result, mrOk};
    std::vector<std::string> shownAtFarewell;
    // Looks at the window while the farewell box is open; after the command returns the form is
    // closed and that moment is gone. The question box is skipped by its type.
    onBox = [&](const TBoxRequest& box) {
      if (box.type != mtCustom) return;
      for (const auto& [name, control] : NamedControls()) {
        if (!control->isHidden()) shownAtFarewell.push_back(name);
      }
    };
    const WindowState before = Snapshot();
    f.Iesire1->trigger();

    ASSERT_EQ(boxes.size(), c.ends ? 2u : 1u);
    EXPECT_EQ(boxes[0].kind, TBoxKind::Dialog);
    EXPECT_EQ(boxes[0].caption, "Confirm");
    EXPECT_EQ(boxes[0].text, "Parasiti aplicatia?");
    EXPECT_EQ(boxes[0].type, mtConfirmation);
    EXPECT_EQ(boxes[0].buttons, mbYes | mbNo);
    if (!c.ends) {
      // Any answer but Yes, including closing the box, must leave the controls, the globals and
      // the edited cell as they were.
      ExpectSameState(before, Snapshot());
      EXPECT_TRUE(f.isVisible());
      continue;
    }
    EXPECT_EQ(boxes[1].kind, TBoxKind::Dialog);
    EXPECT_EQ(boxes[1].text, "Acesta este modelul pentru Calcul Numeric!");
    EXPECT_EQ(boxes[1].type, mtCustom);
    EXPECT_EQ(boxes[1].buttons, mbOK);
    // The farewell shows a single working control, the picture; the others have been hidden before
    // the box opens.
    EXPECT_EQ(shownAtFarewell, std::vector<std::string>{"Image2"});
    EXPECT_FALSE(f.Label1->isHidden());
    EXPECT_FALSE(f.isVisible());
  }
}

}  // namespace
