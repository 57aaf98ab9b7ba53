// The captions of the window: an edit with its caption above it, and a fixed-size static text.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// A line edit whose caption label stands 3 px above it, left-aligned with it, and moves,
// shows, hides and is enabled together with it. The caption is a sibling widget, so the
// edit must be created with its final parent.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE setCaption)
  Q_PROPERTY(QFont captionFont READ CaptionFont WRITE setCaptionFont)

 public:
  static constexpr int kLabelSpacing = 3;

  explicit TLabeledEdit(QWidget* parent = nullptr);

  QLabel* EditLabel() const { return label_; }
  QString Caption() const;
  void setCaption(const QString& caption);
  QFont CaptionFont() const;
  void setCaptionFont(const QFont& font);

  void setVisible(bool visible) override;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceLabel();

  // A sibling, so the parent may destroy it first.
  QPointer<QLabel> label_;
};

// A fixed-size text, left-aligned and wrapped at word boundaries on the button face; each
// carriage return (char 13) in its text starts a new line. A font colour of its own is shown
// as given where it is readable on the window colour, and lightened or darkened just enough
// where it is not (blue on a dark palette).
class TStaticText : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor fontColor READ FontColor WRITE setFontColor)

 public:
  explicit TStaticText(QWidget* parent = nullptr);

  // The text as set, carriage returns included.
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // Invalid (the palette's window-text colour) until set.
  QColor FontColor() const { return fontColor_; }
  void setFontColor(const QColor& color);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowFontColor();

  QString caption_;
  QColor fontColor_;
  bool showingFontColor_ = false;
};
