// What a screen reader learns from the window beyond what Qt tells it by itself.
#pragma once

#include <QString>

class QLineEdit;

// Installs the accessible interfaces of our own, once the application exists:
// - a picture box is an image, with the accessible name and description its widget has;
// - a combo box is named by its accessible name or its buddy label, as every other control
//   is, and its text is its value. (Qt on Linux names a combo box by its current text, so
//   the order box would be read as "3" once an order is picked.)
void InstallAccessibleInterfaces();

// Tells a screen reader that edit's text went from before to what it shows now, as a text
// change and a value change, so that a result written into a box the user is not in is
// still announced.
void AnnounceTextChange(QLineEdit* edit, const QString& before);
