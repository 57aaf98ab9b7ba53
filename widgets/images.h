#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>

// A picture box: the image stretched to fill the box exactly, or (proportional) scaled to
// fit it with its aspect ratio kept, from the top-left corner. Drawn opaque.
class TImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool stretch READ Stretch WRITE setStretch)
  Q_PROPERTY(bool proportional READ Proportional WRITE setProportional)

 public:
  explicit TImage(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  // A picture made the first time the box is shown, so that one that start-up does not show
  // costs nothing there. A loader that throws is called once: its error goes to the error box
  // and the box stays empty.
  void SetPictureLoader(std::function<QImage()> loader);
  bool Stretch() const { return stretch_; }
  void setStretch(bool stretch);
  bool Proportional() const { return proportional_; }
  void setProportional(bool proportional);
  // The rectangle the picture covers inside the box.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QImage picture_;
  std::function<QImage()> loader_;
  bool stretch_ = false;
  bool proportional_ = false;
};
