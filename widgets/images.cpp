#include "widgets/images.h"

#include <QPainter>
#include <utility>

#include "widgets/dialogs.h"

TImage::TImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TImage::SetPictureLoader(std::function<QImage()> loader) {
  loader_ = std::move(loader);
  if (isVisible()) showEvent(nullptr);
}

void TImage::showEvent(QShowEvent*) {
  if (!loader_) return;
  // Taken out first: a loader that throws is not called again on every show.
  const std::function<QImage()> loader = std::move(loader_);
  loader_ = nullptr;
  // A picture that cannot be made is reported here, as a handler's failure is: the show goes
  // on without it, and nothing unwinds through Qt's event code.
  RunGuarded([&] { SetPicture(loader()); });
}

void TImage::setStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::setProportional(bool proportional) {
  proportional_ = proportional;
  update();
}

QRect TImage::PictureRect() const {
  if (picture_.isNull()) return QRect();
  const QSize natural = picture_.deviceIndependentSize().toSize();
  if (proportional_) {
    // Only a picture larger than the box shrinks, unless it may also stretch.
    const bool larger = natural.width() > width() || natural.height() > height();
    if (stretch_ || larger) return QRect(QPoint(0, 0), natural.scaled(size(), Qt::KeepAspectRatio));
    return QRect(QPoint(0, 0), natural);
  }
  return stretch_ ? rect() : QRect(QPoint(0, 0), natural);
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}
