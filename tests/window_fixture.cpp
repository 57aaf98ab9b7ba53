#include "tests/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "numtext/numtext.h"
#include "ui/program.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

void WindowTest::SetUpTestSuite() {
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StartApplication(argc, argv);
  // Closing the window in the exit test must not end the tests' own event loops.
  QApplication::setQuitOnLastWindowClosed(false);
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
    for (int c = 0; c < n; ++c) form->StringGrid1->SetCells(c, r, cells[r * n + c]);
  }
  form->Calculeaz1->trigger();
}
