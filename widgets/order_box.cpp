#include "widgets/order_box.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>

int ItemOfText(const QComboBox* box) {
  return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

namespace {

// Drops CRs and LFs at the end of the text.
class TNoTrailingLineEnd : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    qsizetype end = input.size();
    while (end > 0 &&
           (input[end - 1] == QLatin1Char('\n') || input[end - 1] == QLatin1Char('\r'))) {
      --end;
    }
    if (end < input.size()) {
      input.truncate(end);
      pos = std::min(pos, static_cast<int>(end));
    }
    return Acceptable;
  }
};

class TStepFromText : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The box's own steps start from the item picked last, which typing does not change, and
  // its list opens on that item: both are taken from the shown text instead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = static_cast<QComboBox*>(watched);
    int step = 0;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool alt = key->modifiers() & Qt::AltModifier;
      const bool ctrl = key->modifiers() & Qt::ControlModifier;
      switch (key->key()) {
        case Qt::Key_Up:
          if (ctrl) return false;  // the text field's
          step = -1;
          break;
        case Qt::Key_Down:
          if (alt) return PickShownItem(box);  // opens the list
          if (ctrl) return false;
          step = 1;
          break;
        case Qt::Key_PageUp:
          step = -1;
          break;
        case Qt::Key_PageDown:
          step = 1;
          break;
        case Qt::Key_F4:
          return PickShownItem(box);
        default:
          return false;
      }
    } else if (event->type() == QEvent::Wheel) {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (delta > 0) step = -1;
      if (delta < 0) step = 1;
    } else if (event->type() == QEvent::MouseButtonPress) {
      return PickShownItem(box);
    }
    if (step == 0 || box->count() == 0) return false;
    const int shown = ItemOfText(box);
    const int target = shown < 0 ? 0 : std::clamp(shown + step, 0, box->count() - 1);
    if (target != shown) {
      box->setCurrentIndex(target);
      emit box->activated(target);
      emit box->textActivated(box->itemText(target));
    }
    event->accept();
    return true;
  }

 private:
  // Makes the item the text selects the picked one, before the list opens on it. The text
  // stays as it is, and no change handler runs: nothing was chosen.
  static bool PickShownItem(QComboBox* box) {
    const int shown = ItemOfText(box);
    if (shown >= 0 && shown != box->currentIndex()) box->setCurrentIndex(shown);
    return false;
  }
};

}  // namespace
void StepFromShownText(QComboBox* box) {
  box->installEventFilter(new TStepFromText(box));
  box->setValidator(new TNoTrailingLineEnd(box));
}
