#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <cstddef>
#include <utility>

#include "platform/exceptions.h"

namespace {

TBoxHook& BoxHook() {
  static TBoxHook hook;
  return hook;
}

// A message box that tells a close by its frame (close box, Alt+F4) from a click on the
// cancel button: both end the box, but only the first one is mrCancel.
// It belongs to the program's main window, so that the desktop keeps it over that window,
// with it, and out of the list of windows to switch to; it stands in the middle of the screen.
class TMessageBox : public QMessageBox {
 public:
  explicit TMessageBox(QWidget* owner) : QMessageBox(owner) {}

  bool closedByFrame = false;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
  }

  void closeEvent(QCloseEvent* event) override {
    closedByFrame = true;
    QMessageBox::closeEvent(event);
  }
};

// The main window: the active one, unless that is a box itself, otherwise the shown main
// window. None while the program has no window yet.
QWidget* BoxOwner() {
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && qobject_cast<QDialog*>(active) == nullptr) return active;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(top) != nullptr && top->isVisible()) return top;
  }
  return nullptr;
}

std::string& BoxCaption() {
  static std::string caption;
  return caption;
}

std::string CaptionOf(TMsgDlgType type) {
  return type == mtConfirmation ? "Confirm" : BoxCaption();
}

QMessageBox::Icon IconOf(const TBoxRequest& request) {
  if (request.kind == TBoxKind::Error) return QMessageBox::Critical;
  return request.type == mtConfirmation ? QMessageBox::Question : QMessageBox::NoIcon;
}

TModalResult ShowRealBox(const TBoxRequest& request) {
  TMessageBox box(BoxOwner());
  box.setWindowTitle(QString::fromStdString(request.caption));
  box.setText(BreakableForBox(QString::fromStdString(request.text)));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(request));
  // The icon says what the box is; a reader is told it in the platform's words, as the
  // buttons are.
  if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
    icon->setAccessibleName(IconOf(request) == QMessageBox::Critical ? QStringLiteral("Error")
                                                                     : QStringLiteral("Question"));
  }
  box.setWindowModality(Qt::ApplicationModal);
  // Button texts in the order the box shows them; the first is the default button.
  std::vector<std::pair<QPushButton*, TModalResult>> buttons;
  // "&Yes" and "&No" share one role, so they stand in this order on every desktop (a role
  // of their own would put "&No" first where the desktop puts the affirmative button last).
  if (request.buttons & mbYes) {
    buttons.emplace_back(box.addButton(QStringLiteral("&Yes"), QMessageBox::ActionRole), mrYes);
  }
  if (request.buttons & mbNo) {
    buttons.emplace_back(box.addButton(QStringLiteral("&No"), QMessageBox::ActionRole), mrNo);
  }
  if ((request.buttons & mbOK) || buttons.empty()) {
    buttons.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk);
  }
  box.setDefaultButton(buttons.front().first);
  // Esc: "No" where there is one, otherwise the only button.
  QPushButton* cancel = buttons.back().first;
  for (const auto& [button, result] : buttons) {
    if (result == mrNo) cancel = button;
  }
  box.setEscapeButton(cancel);
  // The buttons stand side by side in the middle below the text, whatever the style's habit.
  if (auto* buttonBox = box.findChild<QDialogButtonBox*>()) buttonBox->setCenterButtons(true);
  box.exec();
  if (box.closedByFrame) return mrCancel;
  for (const auto& [button, result] : buttons) {
    if (box.clickedButton() == button) return result;
  }
  return mrCancel;
}

// A box lays its whole text out before it shows, which for a message quoting a megabyte line
// freezes the window for minutes; so a text longer than kMaxBoxText characters (as the box
// counts them) is shortened in the middle of what it quotes: "'AAAA ... AAAA' is not a valid
// integer value" keeps the head and the tail of the quoted line and the sentence's own words
// whole, so the reason stays in view. A text that quotes nothing, or whose own words alone are
// too long, is shortened in its own middle. Only the box shortens: the exception's message
// stays exact.
constexpr qsizetype kMaxBoxText = 1000;
constexpr QStringView kCut = u" ... ";

// text with its middle cut out, head characters kept before kCut and tail after it; a
// character written in two UTF-16 units is never cut in two.
QString Middle(QStringView text, qsizetype head, qsizetype tail) {
  if (head > 0 && text[head - 1].isHighSurrogate()) --head;
  if (tail > 0 && text[text.size() - tail].isLowSurrogate()) --tail;
  return text.left(head).toString() + kCut.toString() + text.right(tail).toString();
}

QString ShortenedForBox(const QString& text) {
  if (text.size() <= kMaxBoxText) return text;
  const qsizetype open = text.indexOf(u'\'');
  const qsizetype close = text.lastIndexOf(u'\'');
  if (open >= 0 && close > open) {
    const qsizetype words = text.size() - (close - open - 1);
    // At least a few characters of the quoted part either side of the cut.
    const qsizetype kept = kMaxBoxText - words - kCut.size();
    if (kept >= 16) {
      const QStringView quoted = QStringView(text).mid(open + 1, close - open - 1);
      return text.left(open + 1) + Middle(quoted, kept - kept / 2, kept / 2) + text.mid(close);
    }
  }
  const qsizetype kept = kMaxBoxText - kCut.size();
  return Middle(text, kept - kept / 2, kept / 2);
}

std::string ShortenedForBox(const std::string& text) {
  // Up to kMaxBoxText bytes are at most as many characters: shown as they are, bytes that are
  // no UTF-8 included.
  if (text.size() <= static_cast<std::size_t>(kMaxBoxText)) return text;
  const QString shown = QString::fromStdString(text);
  if (shown.size() <= kMaxBoxText) return text;
  return ShortenedForBox(shown).toStdString();
}

}  // namespace

QString BreakableForBox(const QString& text) {
  // A line breaks at spaces only; in a run of kRun characters without one, an invisible
  // break opportunity (U+200B) lets it break there, so the box never outgrows the screen.
  constexpr qsizetype kRun = 32;
  QString breakable;
  breakable.reserve(text.size() + text.size() / kRun);
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    run = c.isSpace() ? 0 : run + 1;
    // Not between the two halves of a character written in two units.
    if (run > kRun && !c.isLowSurrogate()) {
      breakable += QChar(0x200B);
      run = 1;
    }
    breakable += c;
  }
  return breakable;
}

namespace {

TModalResult Show(const TBoxRequest& request) {
  if (BoxHook()) return BoxHook()(request);
  return ShowRealBox(request);
}

}  // namespace

void SetBoxHook(TBoxHook hook) { BoxHook() = std::move(hook); }

void SetBoxCaption(const std::string& caption) { BoxCaption() = caption; }

void ShowMessage(const std::string& text) {
  Show({TBoxKind::Message, BoxCaption(), ShortenedForBox(text), mtCustom, mbOK});
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Show({TBoxKind::Dialog, CaptionOf(type), ShortenedForBox(text), type, buttons});
}

void ShowException(const std::string& message) {
  std::string text = ShortenedForBox(message);
  // "Floating point overflow" -> "Floating point overflow."; "EROARE!" and "x." stay.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  Show({TBoxKind::Error, BoxCaption(), text, mtCustom, mbOK});
}

void HandleException(std::exception_ptr error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const Exception& e) {
      ShowException(e.Message());
    } catch (const std::exception& e) {
      ShowException(e.what());
    } catch (...) {
      ShowException(std::string());
    }
  } catch (...) {
    // The error box itself failed; there is nothing left to tell the user with.
  }
}
