#pragma once

#include <QSize>
#include <QWidget>

// The face inside the window's scroll area on which the controls stand at fixed positions.
// It asks for the area that its visible controls cover, so the scroll bars appear when the
// window is smaller, and sizes every plain label to its text, as the labels do not move
// their right edge on their own.
class TCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit TCanvas(QWidget* parent = nullptr);

  // The area from (0, 0) to the far corner of the visible controls.
  QSize CoveredSize() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();
};
