/*
 * An event filter owned by the button turns an unmodified Enter press into a click and lets other
 * events through.
 */
#include "widgets/buttons.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class TEnterPress : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter and the
    // like go on to the button.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    // Held down, Enter presses once, as Space does.
    if (!key->isAutoRepeat() && button->isEnabled()) button->click();
    return true;
  }
};

}  // namespace

void PressOnEnter(QAbstractButton* button) { button->installEventFilter(new TEnterPress(button)); }
