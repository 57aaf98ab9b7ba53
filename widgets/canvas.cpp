/*
 * Show, hide, move and resize events of the children, caught by a filter put on each as it is
 * added, and the canvas's own layout requests lead to Update. It fits the labels first, as the
 * minimum size it then sets depends on theirs.
 */
#include "widgets/canvas.h"

#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QRect>

TCanvas::TCanvas(QWidget* parent) : QWidget(parent) {}

QSize TCanvas::CoveredSize() const {
  QRect covered(0, 0, 0, 0);
  for (QObject* child : children()) {
    const auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isHidden()) covered = covered.united(widget->geometry());
  }
  // QRect::right() is left + width - 1: a child at x 10, 20 wide, gives 29, hence 30. With no
  // visible child the result is 0 x 0.
  return QSize(covered.right() + 1, covered.bottom() + 1);
}

bool TCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
  } else if (event->type() == QEvent::LayoutRequest) {
    Update();  // a label's text changed while it was shown
  }
  return QWidget::event(event);
}

bool TCanvas::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Move:
    case QEvent::Resize:
      if (watched->parent() == this) Update();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TCanvas::Update() {
  for (QObject* child : children()) {
    // Plain labels only: a static text keeps its size.
    auto* label = qobject_cast<QLabel*>(child);
    if (label && label->metaObject() == &QLabel::staticMetaObject &&
        label->size() != label->sizeHint()) {
      // This resize can re-enter Update through the filter; the size test above ends that.
      label->adjustSize();
    }
  }
  const QSize covered = CoveredSize();
  if (minimumSize() != covered) setMinimumSize(covered);
}
