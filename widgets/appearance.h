// How the window stays readable and usable on any screen and in any palette: text contrast,
// a focus frame that can be seen, and a place on the screen that shows the whole window.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPoint>
#include <QProxyStyle>
#include <QRect>

class QLabel;
class QWidget;
class TImage;

// The palette with the disabled text on the disabled base made readable, for a control that
// greys data the user still has to read.
QPalette WithReadableDisabledText(const QPalette& palette);
// The palette with the highlight darkened or lightened where the selected text on it falls
// short of the contrast (white on Fusion's light blue: 3.7:1).
QPalette WithReadableSelection(const QPalette& palette);

// Keeps a label that stands on a picture readable there: while the picture is shown under
// it, its text takes the least change from the palette's window-text colour that reaches the
// contrast against the picture's mean colour under the label; elsewhere it keeps the
// palette's colour. (A light title of a dark palette on the start screen's pale sky.)
void KeepReadableOnPicture(QLabel* label, TImage* picture);
// The mean colour of the part of picture's box that area (in the box's parent) covers, or an
// invalid colour where it covers none of the picture.
QColor MeanColorUnder(const TImage* picture, const QRect& area);

// The frame (window with its border) moved the least that puts it inside the available
// area, and cut to that area where it is larger, keeping its top-left corner on it.
//   (277, 118) 760 x 494 in 0, 0 1024 x 600 -> (264, 106) 760 x 494
QRect PlacedOnScreen(const QRect& frame, const QRect& available);
// Puts the top-level window at wanted (its frame's top-left) where the screen there shows it
// whole, and otherwise as PlacedOnScreen says; once more when it is first shown, when the
// platform knows the border it adds.
void PlaceOnScreen(QWidget* window, QPoint wanted);

// The application's style with a focus frame that can be seen: a solid 2-px frame in the
// text colour of whatever it is drawn on (the grid's selected cell included), on buttons and
// on the current item of the views and the grid.
class TFocusFrameStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit TFocusFrameStyle(const QString& baseStyle);

  static constexpr int kFrameWidth = 2;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  // The grid's lines reach 3:1 against its cells, so an empty grid shows its cells.
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  // Push buttons get the frame too: Fusion marks their focus by a tinted outline only.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};
