// The message boxes that every screen uses, and the guard that puts a handler's failure into
// the error box. Each box is a modal QMessageBox; all of them go through one function, which
// tests can replace to read the texts and answer.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <utility>

// The kinds of box the program asks for: the exit question, and boxes with the title as caption.
enum TMsgDlgType { mtConfirmation, mtCustom };

// The buttons a MessageDlg shows, as a set of bits.
enum TMsgDlgBtn : unsigned { mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2 };
using TMsgDlgButtons = unsigned;

// What a box returns.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// One box as the program asks for it.
enum class TBoxKind { Message, Dialog, Error };
struct TBoxRequest {
  TBoxKind kind;
  std::string caption;  // the application title, or "Confirm"
  std::string text;     // as shown: at most 1,000 characters, a longer text cut in the middle
                        // of what it quotes (see ShowMessage), then the error box's full stop
  TMsgDlgType type;     // mtCustom for ShowMessage and the error box's own rules
  TMsgDlgButtons buttons;
};

// Replaces the real boxes (tests only); an empty function restores them. The hook returns
// the answer the box would have given.
using TBoxHook = std::function<TModalResult(const TBoxRequest&)>;
void SetBoxHook(TBoxHook hook);

// The caption of every box but the exit question: the application's title, which start-up
// gives here. Empty until then.
void SetBoxCaption(const std::string& caption);

// A text longer than 1,000 characters is shortened to 1,000 in the middle of what it quotes,
// the part between its first and its last "'": "'" + head + " ... " + tail + "' is not a valid
// integer value", the sentence's own words whole. A text that quotes nothing, or whose words
// alone take nearly 1,000, is cut in its own middle.
void ShowMessage(const std::string& text);
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// The error box of the default exception handling: the message with a full stop added when
// its last character is above '.'.
void ShowException(const std::string& message);

// text as a real box lays it out: a run of more than 32 characters without a space gets an
// invisible break opportunity (U+200B) after every 32, so that an unbroken line wraps and the
// box fits the screen.
QString BreakableForBox(const QString& text);

// Runs handler; an exception that escapes it goes to the error box, and the caller (Qt's
// event loop) goes on as if the handler had returned.
template <class Handler>
void RunGuarded(Handler&& handler) noexcept;

void HandleException(std::exception_ptr error) noexcept;

template <class Handler>
void RunGuarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

// Connects a signal of source to a handler of receiver through the guard. The handler gets
// the sender: the source, or the control that the source is part of (an editable box for its
// text field).
template <class Receiver, class Source, class Signal>
void Bind(Receiver* receiver, Source* source, Signal signal, void (Receiver::*handler)(QObject*),
          QObject* sender = nullptr) {
  if (sender == nullptr) sender = source;
  QObject::connect(source, signal, receiver, [receiver, sender, handler] {
    RunGuarded([&] { (receiver->*handler)(sender); });
  });
}
