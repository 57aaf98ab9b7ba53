/*
 * Keeps a caption label in step with its line edit, and a static text readable in its own colour.
 * The edit's overrides let the base class act first, then pass the change on to the sibling label.
 * The static text stores caption and colour as given, apart from what it shows, so the shown
 * colour can be worked out again after a palette change.
 */
#include "widgets/labels.h"

#include <QEvent>
#include <QPalette>

#include "widgets/contrast.h"

// ---- TLabeledEdit

TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), label_(new QLabel(parent)) {
  label_->setBuddy(this);
  label_->setTextFormat(Qt::PlainText);
}

QString TLabeledEdit::Caption() const { return label_->text(); }

void TLabeledEdit::setCaption(const QString& caption) {
  label_->setText(caption);
  setAccessibleName(caption);
  PlaceLabel();
}

QFont TLabeledEdit::CaptionFont() const { return label_->font(); }

void TLabeledEdit::setCaptionFont(const QFont& font) {
  label_->setFont(font);
  PlaceLabel();
}

void TLabeledEdit::setVisible(bool visible) {
  QLineEdit::setVisible(visible);
  if (!label_) return;
  PlaceLabel();
  label_->setVisible(visible);
}

void TLabeledEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PlaceLabel();
}

void TLabeledEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && label_) label_->setEnabled(isEnabled());
}

void TLabeledEdit::PlaceLabel() {
  if (!label_) return;
  // Sized first, since the move below uses the new height: an edit at y 50 with a label 16 high
  // puts the label at 50 - 16 - 3 = 31.
  label_->adjustSize();
  label_->move(x(), y() - label_->height() - kLabelSpacing);
}

// ---- TStaticText

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFocusPolicy(Qt::NoFocus);
}

void TStaticText::SetCaption(const QString& caption) {
  caption_ = caption;
  QString shown = caption;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setText(shown);
}

void TStaticText::setFontColor(const QColor& color) {
  fontColor_ = color;
  ShowFontColor();
}

void TStaticText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    ShowFontColor();
}

void TStaticText::ShowFontColor() {
  if (!fontColor_.isValid() || showingFontColor_) return;
  // setPalette below sends a PaletteChange, which comes back here through changeEvent; the flag
  // ends that nested call at once.
  showingFontColor_ = true;
  QPalette shown = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    shown.setColor(group, QPalette::WindowText,
                   ReadableColor(fontColor_, shown.color(group, QPalette::Window)));
  }
  if (shown != palette()) setPalette(shown);
  showingFontColor_ = false;
}
