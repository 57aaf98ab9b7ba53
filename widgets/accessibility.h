// What a screen reader learns from the window beyond what Qt tells it by itself.
#pragma once

#include <QString>

// Installs the accessible interfaces of our own, once the application exists:
// - a picture box is an image, with the accessible name and description its widget has;
// - a combo box is named by its accessible name or its buddy label, as every other control
//   is, and its text is its value. (Qt on Linux names a combo box by its current text, so
//   the order box would be read as "3" once an order is picked.)
void InstallAccessibleInterfaces();

// Installs, once, the interfaces of the folder tree and the file list: Qt's own, except that
// the current item claims the focus only while its view has it.
void InstallFolderViewInterfaces();

// Tells a screen reader text by the control that has the focus, where the user's attention
// is: its accessible description becomes text, and readers speak a description change of the
// focused object. Its own description comes back when the focus leaves it. Nothing is told
// while no control has the focus.
void Announce(const QString& text);
