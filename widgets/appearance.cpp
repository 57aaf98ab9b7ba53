#include "widgets/appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "widgets/contrast.h"
#include "widgets/images.h"

namespace {

// A coordinate of a span of length size moved the least into [start, start + room).
int PlacedCoordinate(int position, int size, int start, int room) {
  return std::max(start, std::min(position, start + room - size));
}

}  // namespace

QPalette WithReadableDisabledText(const QPalette& palette) {
  QPalette result = palette;
  result.setColor(QPalette::Disabled, QPalette::Text,
                  ReadableColor(palette.color(QPalette::Disabled, QPalette::Text),
                                palette.color(QPalette::Disabled, QPalette::Base)));
  return result;
}

QPalette WithReadableSelection(const QPalette& palette) {
  QPalette result = palette;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    result.setColor(group, QPalette::Highlight,
                    ReadableColor(palette.color(group, QPalette::Highlight),
                                  palette.color(group, QPalette::HighlightedText)));
  }
  return result;
}

QRect PlacedOnScreen(const QRect& frame, const QRect& available) {
  const QSize size = frame.size().boundedTo(available.size());
  return QRect(PlacedCoordinate(frame.x(), size.width(), available.x(), available.width()),
               PlacedCoordinate(frame.y(), size.height(), available.y(), available.height()),
               size.width(), size.height());
}

QColor MeanColorUnder(const TImage* picture, const QRect& area) {
  const QImage& image = picture->Picture();
  const QRect shown = picture->PictureRect();
  if (image.isNull() || shown.isEmpty()) return {};
  // From the parent's coordinates to the picture's own pixels.
  const QRect inBox = area.translated(-picture->pos()).intersected(shown);
  if (inBox.isEmpty()) return {};
  const double sx = static_cast<double>(image.width()) / shown.width();
  const double sy = static_cast<double>(image.height()) / shown.height();
  const QRect pixels = QRect(QPoint(static_cast<int>((inBox.left() - shown.left()) * sx),
                                    static_cast<int>((inBox.top() - shown.top()) * sy)),
                             QPoint(static_cast<int>((inBox.right() - shown.left() + 1) * sx) - 1,
                                    static_cast<int>((inBox.bottom() - shown.top() + 1) * sy) - 1))
                           .intersected(image.rect());
  double red = 0, green = 0, blue = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.redF();
      green += c.greenF();
      blue += c.blueF();
    }
  }
  const double count = static_cast<double>(pixels.width()) * pixels.height();
  if (count <= 0) return {};
  return QColor::fromRgbF(static_cast<float>(red / count), static_cast<float>(green / count),
                          static_cast<float>(blue / count));
}

namespace {

// Follows the label, the picture and the palette; see KeepReadableOnPicture.
class TReadableOnPicture : public QObject {
 public:
  TReadableOnPicture(QLabel* label, TImage* picture)
      : QObject(label), label_(label), picture_(picture) {
    label->installEventFilter(this);
    picture->installEventFilter(this);
    Update();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::PaletteChange:
      case QEvent::ApplicationPaletteChange:
        Update();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Update() {
    if (updating_) return;
    updating_ = true;
    const QColor under = picture_->isVisible() && label_->isVisible()
                             ? MeanColorUnder(picture_, label_->geometry())
                             : QColor();
    QPalette own = label_->parentWidget() ? label_->parentWidget()->palette() : QPalette();
    if (under.isValid()) {
      for (auto group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::WindowText,
                     ReadableColor(own.color(group, QPalette::WindowText), under));
      }
      if (label_->palette().color(QPalette::WindowText) !=
          own.color(QPalette::Active, QPalette::WindowText)) {
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::WindowText,
                         own.color(QPalette::Active, QPalette::WindowText));
        palette.setColor(QPalette::Inactive, QPalette::WindowText,
                         own.color(QPalette::Inactive, QPalette::WindowText));
        label_->setPalette(palette);
      }
    } else if (label_->testAttribute(Qt::WA_SetPalette)) {
      label_->setPalette(QPalette());
    }
    updating_ = false;
  }

  QLabel* label_;
  TImage* picture_;
  bool updating_ = false;
};

}  // namespace

void KeepReadableOnPicture(QLabel* label, TImage* picture) {
  new TReadableOnPicture(label, picture);
}

namespace {

QMargins FrameMargins(const QWidget* window) {
  return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Places the frame by the border known now (none before a window manager has framed the
// window) and gives that border.
QMargins Place(QWidget* window, QPoint wanted) {
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (!screen) screen = window->screen();
  if (!screen) return {};
  const QMargins border = FrameMargins(window);
  const QSize borderSize(border.left() + border.right(), border.top() + border.bottom());
  // At a scale of 1.5 a screen of 1024 pixels is 682.67 of ours, rounded up to 683, and the
  // frame's border rounds too: a frame that fills the rounded area ends a pixel off the
  // screen, so at a fractional scale the frame keeps a pixel clear of the right and bottom.
  const qreal ratio = window->devicePixelRatioF();
  const int clear = ratio == std::floor(ratio) ? 0 : 1;
  const QRect available = screen->availableGeometry().adjusted(0, 0, -clear, -clear);
  const QRect placed = PlacedOnScreen(QRect(wanted, window->size() + borderSize), available);
  if (placed.size() != window->size() + borderSize) window->resize(placed.size() - borderSize);
  window->move(placed.topLeft());
  return border;
}

// Places the window once more at its first showing, and again each time the window manager
// gives it another border in the moments after (the window is shown before it is framed, and
// a frame placed without its border would stand partly off a small screen); then goes, so
// that it never moves a window the user has moved.
class TPlaceWhenShown : public QObject {
 public:
  static constexpr int kFramingMs = 3000;

  TPlaceWhenShown(QWidget* window, QPoint wanted) : QObject(window), wanted_(wanted) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent()) return false;
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        if (!shown_) {
          shown_ = true;
          placedWith_ = Place(window, wanted_);
          QTimer::singleShot(kFramingMs, this, [this, window] {
            window->removeEventFilter(this);
            deleteLater();
          });
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (shown_ && FrameMargins(window) != placedWith_) placedWith_ = Place(window, wanted_);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QPoint wanted_;
  bool shown_ = false;
  QMargins placedWith_;
};

}  // namespace

void PlaceOnScreen(QWidget* window, QPoint wanted) {
  Place(window, wanted);
  if (!window->isVisible()) new TPlaceWhenShown(window, wanted);
}

TFocusFrameStyle::TFocusFrameStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

void TFocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
  if (element != PE_FrameFocusRect) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // In the colour of the text on what the frame is drawn on, which the palette makes stand
  // out from it: a selected item's highlight, an item's base, a button's face (which a style
  // may shade, so the highlight colour would not always do).
  const QPalette& palette = option->palette;
  const bool selected = option->state & State_Selected;
  const bool item = option->state & State_Item;
  const QPalette::ColorRole text = selected ? QPalette::HighlightedText
                                   : item   ? QPalette::Text
                                            : QPalette::ButtonText;
  const QPalette::ColorRole under = selected ? QPalette::Highlight
                                    : item   ? QPalette::Base
                                             : QPalette::Button;
  const QPalette::ColorGroup group =
      (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
  const QColor color =
      ReadableColor(palette.color(group, text), palette.color(group, under), kFrameContrast);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(Qt::NoPen);
  // Four bars inside the rectangle, so that no pen geometry moves the frame by a pixel.
  const QRect r = option->rect;
  const int w = std::min({kFrameWidth, r.width() / 2, r.height() / 2});
  painter->fillRect(QRect(r.left(), r.top(), r.width(), w), color);
  painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), color);
  painter->fillRect(QRect(r.left(), r.top(), w, r.height()), color);
  painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), color);
  painter->restore();
}

int TFocusFrameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
  const int value = QProxyStyle::styleHint(hint, option, widget, returnData);
  if (hint != SH_Table_GridLineColor || option == nullptr) return value;
  const QPalette::ColorGroup group =
      (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
  const QColor line = QColor::fromRgba(static_cast<QRgb>(value));
  return static_cast<int>(
      ReadableColor(line, option->palette.color(group, QPalette::Base), kFrameContrast).rgba());
}

void TFocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(*option);
  focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
  drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}
