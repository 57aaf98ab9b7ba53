#include "widgets/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

// The order box as a reader sees it: role combo box, the name of its label, its text as
// the value, and as children the drop-down list and (when it can be typed into) its field,
// in the order Qt's own interface gives them.
class TComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit TComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = Box()->isEditable();
    s.expandable = true;
    s.expanded = Box()->view() && Box()->view()->isVisible();
    return s;
  }

  int childCount() const override { return Box()->isEditable() ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
    if (index == 1 && Box()->isEditable())
      return QAccessible::queryAccessibleInterface(Box()->lineEdit());
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == Box()->view()) return 0;
    if (Box()->isEditable() && child->object() == Box()->lineEdit()) return 1;
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (Box()->isEditable() && Box()->lineEdit()->isVisible() &&
        Box()->lineEdit()->rect().contains(Box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
      return child(1);
    return nullptr;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      if (Box()->view() && Box()->view()->isVisible()) {
        Box()->hidePopup();
      } else {
        Box()->showPopup();
      }
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* OwnInterface(const QString& className, QObject* object) {
  if (className == QLatin1String("TImage") && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
  if (className == QLatin1String("QComboBox") && object->isWidgetType())
    return new TComboBoxAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(OwnInterface);
}

namespace {

// Puts the widget's own description back once the focus leaves it, and goes.
class TAnnouncement : public QObject {
 public:
  static constexpr char kName[] = "announcement";

  TAnnouncement(QWidget* widget, const QString& own) : QObject(widget), widget_(widget), own_(own) {
    setObjectName(kName);
    widget->installEventFilter(this);
  }

  const QString& Own() const { return own_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::FocusOut) {
      widget_->removeEventFilter(this);
      widget_->setAccessibleDescription(own_);
      setObjectName(QString());  // a new announcement makes a new one
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* widget_;
  QString own_;
};

}  // namespace

void Announce(const QString& text) {
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr) return;
  auto* told = static_cast<TAnnouncement*>(focused->findChild<QObject*>(
      QLatin1String(TAnnouncement::kName), Qt::FindDirectChildrenOnly));
  if (told == nullptr) {
    told = new TAnnouncement(focused, focused->accessibleDescription());
  } else {
    // The same text again is a change too: the reader hears the second result as well.
    focused->setAccessibleDescription(told->Own());
  }
  focused->setAccessibleDescription(text);
}
