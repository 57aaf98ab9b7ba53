// The window as every window test starts it: the application as the program starts it, the
// globals at their start values, a new window shown, and the boxes recorded and answered
// instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QString>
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
