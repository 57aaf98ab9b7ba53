#include "widgets/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <map>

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

// ---- The folder views: one object claims the focus

namespace {

class TItemViewAccessible;

// One item of a folder view, as Qt's own interface has it, except that it claims the focus
// only while its view has it: Qt's item claims it whenever it is the current one, also while
// the focus is in another control, so that a reader asking where the focus is could land in
// a view the user has left.
class TItemAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TItemAccessible(const TItemViewAccessible* view, QAccessible::Id qts) : view_(view), qts_(qts) {}

  QAccessibleInterface* Qts() const { return QAccessible::accessibleInterface(qts_); }

  bool isValid() const override { return Qts() != nullptr && Qts()->isValid(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return Qts() ? Qts()->window() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return Qts() ? Qts()->text(t) : QString(); }
  void setText(QAccessible::Text t, const QString& text) override {
    if (Qts()) Qts()->setText(t, text);
  }
  QRect rect() const override { return Qts() ? Qts()->rect() : QRect(); }
  QAccessible::Role role() const override { return Qts() ? Qts()->role() : QAccessible::NoRole; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return Qts() ? Qts()->interface_cast(type) : nullptr;
  }

  bool isSelected() const override { return Cell() && Cell()->isSelected(); }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  int columnIndex() const override { return Cell() ? Cell()->columnIndex() : -1; }
  int rowIndex() const override { return Cell() ? Cell()->rowIndex() : -1; }
  int columnExtent() const override { return Cell() ? Cell()->columnExtent() : 0; }
  int rowExtent() const override { return Cell() ? Cell()->rowExtent() : 0; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QAccessibleTableCellInterface* Cell() const {
    return Qts() ? Qts()->tableCellInterface() : nullptr;
  }

  const TItemViewAccessible* view_;
  QAccessible::Id qts_;
};

// A folder view as Qt's own interface has it, with items of its own (above).
class TItemViewAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
 public:
  TItemViewAccessible(QAbstractItemView* view, QAccessibleInterface* qts)
      : view_(view), qts_(qts), qtsId_(QAccessible::uniqueId(qts)) {}
  ~TItemViewAccessible() override {
    ForgetItems(false);
    QAccessible::deleteAccessibleInterface(qtsId_);
  }

  QAbstractItemView* View() const { return view_; }

  // The item of ours standing for Qt's item qts (any other interface as it is).
  QAccessibleInterface* Own(QAccessibleInterface* qts) const {
    if (qts == nullptr || qts->object() != nullptr) return qts;
    const QAccessible::Id id = QAccessible::uniqueId(qts);
    if (const auto found = items_.find(id); found != items_.end()) {
      if (QAccessibleInterface* item = QAccessible::accessibleInterface(found->second)) return item;
    }
    // Qt forgets its items when the view's rows change: ours for them go now and then.
    if (items_.size() >= 2 * itemsKept_ + 64) {
      ForgetItems(true);
      itemsKept_ = items_.size();
    }
    items_[id] = QAccessible::registerAccessibleInterface(new TItemAccessible(this, id));
    return QAccessible::accessibleInterface(items_[id]);
  }
  QList<QAccessibleInterface*> Own(const QList<QAccessibleInterface*>& qts) const {
    QList<QAccessibleInterface*> own;
    for (QAccessibleInterface* item : qts) own.append(Own(item));
    return own;
  }
  static const QAccessibleInterface* Qts(const QAccessibleInterface* item) {
    if (const auto* own = dynamic_cast<const TItemAccessible*>(item)) return own->Qts();
    return item;
  }

  bool isValid() const override { return view_ && qts_->isValid(); }
  QObject* object() const override { return view_; }
  QWindow* window() const override { return qts_->window(); }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return qts_->relations(match);
  }
  QAccessibleInterface* focusChild() const override {
    if (!view_ || !view_->hasFocus()) return nullptr;
    return Own(qts_->focusChild());
  }
  QAccessibleInterface* childAt(int x, int y) const override { return Own(qts_->childAt(x, y)); }
  QAccessibleInterface* parent() const override { return qts_->parent(); }
  QAccessibleInterface* child(int index) const override { return Own(qts_->child(index)); }
  int childCount() const override { return qts_->childCount(); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const QAccessibleInterface* qts = Qts(child);
    return qts ? qts_->indexOfChild(qts) : -1;
  }
  QString text(QAccessible::Text t) const override { return qts_->text(t); }
  void setText(QAccessible::Text t, const QString& text) override { qts_->setText(t, text); }
  QRect rect() const override { return qts_->rect(); }
  QAccessible::Role role() const override { return qts_->role(); }
  QAccessible::State state() const override { return qts_->state(); }
  QColor foregroundColor() const override { return qts_->foregroundColor(); }
  QColor backgroundColor() const override { return qts_->backgroundColor(); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) {
      return Table() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }
    return qts_->interface_cast(type);
  }
  void virtual_hook(int id, void* data) override { qts_->virtual_hook(id, data); }

  QAccessibleInterface* caption() const override { return Table()->caption(); }
  QAccessibleInterface* summary() const override { return Table()->summary(); }
  QAccessibleInterface* cellAt(int row, int column) const override {
    return Own(Table()->cellAt(row, column));
  }
  int selectedCellCount() const override { return Table()->selectedCellCount(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    return Own(Table()->selectedCells());
  }
  QString columnDescription(int column) const override {
    return Table()->columnDescription(column);
  }
  QString rowDescription(int row) const override { return Table()->rowDescription(row); }
  int selectedColumnCount() const override { return Table()->selectedColumnCount(); }
  int selectedRowCount() const override { return Table()->selectedRowCount(); }
  int columnCount() const override { return Table()->columnCount(); }
  int rowCount() const override { return Table()->rowCount(); }
  QList<int> selectedColumns() const override { return Table()->selectedColumns(); }
  QList<int> selectedRows() const override { return Table()->selectedRows(); }
  bool isColumnSelected(int column) const override { return Table()->isColumnSelected(column); }
  bool isRowSelected(int row) const override { return Table()->isRowSelected(row); }
  bool selectRow(int row) override { return Table()->selectRow(row); }
  bool selectColumn(int column) override { return Table()->selectColumn(column); }
  bool unselectRow(int row) override { return Table()->unselectRow(row); }
  bool unselectColumn(int column) override { return Table()->unselectColumn(column); }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    Table()->modelChange(event);
  }

 private:
  QAccessibleTableInterface* Table() const { return qts_->tableInterface(); }

  // Ours for Qt's items that are gone (or for all of them). A gone item's number may have
  // gone to another item since, even to one of ours.
  void ForgetItems(bool goneOnly) const {
    for (auto it = items_.begin(); it != items_.end();) {
      QAccessibleInterface* qts = QAccessible::accessibleInterface(it->first);
      if (goneOnly && qts != nullptr && dynamic_cast<TItemAccessible*>(qts) == nullptr) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it->second);
      it = items_.erase(it);
    }
  }

  QPointer<QAbstractItemView> view_;
  QAccessibleInterface* qts_;
  QAccessible::Id qtsId_;
  mutable std::map<QAccessible::Id, QAccessible::Id> items_;
  mutable std::size_t itemsKept_ = 0;
};

QAccessibleInterface* TItemAccessible::parent() const {
  return QAccessible::queryAccessibleInterface(view_->View());
}

QAccessible::State TItemAccessible::state() const {
  if (Qts() == nullptr) return {};
  QAccessible::State s = Qts()->state();
  if (!view_->View() || !view_->View()->hasFocus()) s.focused = false;
  return s;
}

QList<QAccessibleInterface*> TItemAccessible::columnHeaderCells() const {
  return Cell() ? view_->Own(Cell()->columnHeaderCells()) : QList<QAccessibleInterface*>();
}

QList<QAccessibleInterface*> TItemAccessible::rowHeaderCells() const {
  return Cell() ? view_->Own(Cell()->rowHeaderCells()) : QList<QAccessibleInterface*>();
}

// Qt's interface for a view is made by Qt's factories while ours stands aside. Qt keeps it
// in its cache for the view as well; ours, cached last, is the one found from then on, and
// deletes Qt's when it goes.
bool makingQts = false;

QAccessibleInterface* FolderViewInterface(const QString& className, QObject* object) {
  if (makingQts) return nullptr;
  if (className != QLatin1String("TShellListView") && className != QLatin1String("TShellTreeView"))
    return nullptr;
  auto* view = qobject_cast<QAbstractItemView*>(object);
  if (view == nullptr) return nullptr;
  makingQts = true;
  QAccessibleInterface* qts = QAccessible::queryAccessibleInterface(object);
  makingQts = false;
  if (qts == nullptr) return nullptr;
  return new TItemViewAccessible(view, qts);
}

}  // namespace

void InstallFolderViewInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(FolderViewInterface);
    return true;
  }();
  (void)installed;
}
