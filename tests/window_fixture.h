// The window as every window test starts it: the application as the program starts it, the
// globals at their start values, a new window shown, and the boxes recorded and answered
// instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "widgets/dialogs.h"

// Failure messages show texts, not their UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline std::string Utf8(const QString& text) { return text.toStdString(); }

class QMessageBox;

// Runs check on the next message box that opens while this object lives, from inside the
// box's own event loop (check answers the box: a key, a button, done()). Whatever check
// leaves undone is reported with ADD_FAILURE and the open modal widget is closed, so that its
// exec() returns and the test fails instead of waiting for ever: an ASSERT that returned
// early, an exception, a modal widget that is no message box. No box within waitMs, or none
// before the object ends, is a failure too.
//   TNextMessageBox next([&](QMessageBox* box) { ...; box->done(0); });
//   ShowMessage("...");
class TNextMessageBox {
 public:
  explicit TNextMessageBox(std::function<void(QMessageBox* box)> check, int waitMs = 5000);
  ~TNextMessageBox();
  TNextMessageBox(const TNextMessageBox&) = delete;
  TNextMessageBox& operator=(const TNextMessageBox&) = delete;

 private:
  void Look();

  std::function<void(QMessageBox* box)> check_;
  QDeadlineTimer deadline_;
  QTimer timer_;
  bool done_ = false;
};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const;
  // Exactly these working controls are visible; the title label always is.
  void ExpectShown(const std::set<std::string>& shown) const;

  // A pick from the order box's list.
  void PickOrder(int n);
  // Keys typed into the order box's text.
  void TypeOrder(const QString& keys);
  // The manual-entry screen with order n picked.
  void EnterOrder(int n);
  // Types rows into the grid from its top-left cell.
  void Fill(const std::vector<std::vector<QString>>& rows);
  // Enters an order-n matrix, its cells row by row, and computes it from the menu.
  void Compute(int n, const std::vector<QString>& cells);

  std::unique_ptr<TForm1> form;
  std::vector<TBoxRequest> boxes;
  // The answers that the next boxes give, in turn; OK once they run out.
  std::deque<TModalResult> answers;
  // Sees each box while it is open, the window standing as the box finds it.
  std::function<void(const TBoxRequest&)> onBox;
};
