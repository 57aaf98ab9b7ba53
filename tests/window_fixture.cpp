/*
 * Drives the real window in-process, so tests issue commands as a user would and read the results
 * off its controls. Each test resets the globals, then builds a form on them; the helpers send
 * picks, keys and menu triggers through the form's own handlers. Boxes raised on the way go to a
 * hook that logs them and returns queued answers, while real message boxes are caught by a polling
 * timer.
 */
#include "tests/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <exception>
#include <utility>

#include "numtext/numtext.h"
#include "ui/program.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/folder_models.h"

namespace {

// Ends the modal widget's exec(): a dialog by its rejection, which no close event can refuse.
void CloseModal(QWidget* modal) {
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->done(QDialog::Rejected);
  } else {
    modal->hide();
  }
}

}  // namespace

TNextMessageBox::TNextMessageBox(std::function<void(QMessageBox* box)> check, int waitMs)
    : check_(std::move(check)), deadline_(waitMs) {
  // The first look comes as soon as an event loop turns: the box's own, once it is open.
  QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
  timer_.start(0);
}

TNextMessageBox::~TNextMessageBox() {
  if (!done_) ADD_FAILURE() << "no message box opened";
}

void TNextMessageBox::Look() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) {
    if (deadline_.hasExpired()) {
      // Marks a timeout as finished too, so the destructor doesn't report the same missing box
      // again.
      done_ = true;
      timer_.stop();
      ADD_FAILURE() << "no message box opened in time";
    } else {
      timer_.setInterval(10);
    }
    return;
  }
  // Set before check_ runs: the check may turn the event loop itself, and a timer still running
  // would enter Look() again.
  done_ = true;
  timer_.stop();
  // Guarded because the check may delete the box; the pointer then reads null below.
  QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(modal);
  if (!box) {
    ADD_FAILURE() << "the modal widget is a " << modal->metaObject()->className()
                  << ", not a message box";
    CloseModal(modal);
    return;
  }
  try {
    check_(box);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the check of the box threw: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "the check of the box threw";
  }
  if (box && box->isVisible()) {
    ADD_FAILURE() << "the box was left open: " << Utf8(box->text().left(200));
    CloseModal(box);
  }
}

void WindowTest::SetUpTestSuite() {
  // Static because QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  // Must precede the application's start, which picks the platform; one already set in the
  // environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StartApplication(argc, argv);
  // Closing the window in the exit test must not end the tests' own event loops.
  QApplication::setQuitOnLastWindowClosed(false);
  // The tests look at a folder view right after showing a folder: the window waits for the
  // read however loaded the machine is (folder_models_test tests the folders that come late).
  TFolderReading reading;
  reading.wait = std::chrono::seconds(20);
  SetFolderReading(reading);
}

void WindowTest::SetUp() {
  Order = 0;
  Matrix = TMatrix{};
  GridTop = 0;
  SaveMode = 0;
  LastComputation = TComputation{};
  DecimalSeparator = '.';
  SetBoxHook([this](const TBoxRequest& request) {
    boxes.push_back(request);
    // Runs before the answer is taken, so onBox can still queue the answer for this very box.
    if (onBox) onBox(request);
    if (answers.empty()) return mrOk;
    const TModalResult answer = answers.front();
    answers.pop_front();
    return answer;
  });
  form = std::make_unique<TForm1>();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown() {
  // The window goes while the hook still stands; the hook holds this fixture's address and must
  // not outlive it.
  form.reset();
  SetBoxHook({});
}

std::vector<std::string> WindowTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const TBoxRequest& box : boxes) texts.push_back(box.text);
  return texts;
}

void WindowTest::ExpectShown(const std::set<std::string>& shown) const {
  EXPECT_TRUE(form->Label1->isVisible());
  std::set<std::string> working;
  for (QWidget* control : WorkingControls()) {
    const std::string name = control->objectName().toStdString();
    working.insert(name);
    EXPECT_EQ(control->isVisible(), shown.count(name) == 1) << name;
  }
  for (const std::string& name : shown) EXPECT_EQ(working.count(name), 1u) << name;
}

void WindowTest::PickOrder(int n) {
  form->ComboBox1->setCurrentIndex(n - 1);
  // setCurrentIndex() doesn't emit activated, which the form listens to, so a pick has to emit it:
  // order 3 is index 2.
  emit form->ComboBox1->activated(n - 1);
}

void WindowTest::TypeOrder(const QString& keys) {
  form->ComboBox1->setFocus();
  QTest::keyClicks(form->ComboBox1->lineEdit(), keys);
}

void WindowTest::EnterOrder(int n) {
  form->Introduceredate1->trigger();
  PickOrder(n);
}

// Needs an order picked first, since picking one empties the grid. Rows may differ in length;
// cells not given keep their text.
void WindowTest::Fill(const std::vector<std::vector<QString>>& rows) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      form->StringGrid1->SetCells(c, r, rows[r][c]);
    }
  }
}

void WindowTest::Compute(int n, const std::vector<QString>& cells) {
  EnterOrder(n);
  for (int r = 0; r < n; ++r) {
    // cells needs at least n * n entries: with n = 3, row 1, column 2 is cells[5].
    for (int c = 0; c < n; ++c) form->StringGrid1->SetCells(c, r, cells[r * n + c]);
  }
  form->Calculeaz1->trigger();
}
