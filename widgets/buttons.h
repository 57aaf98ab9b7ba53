// Keys on push buttons.
#pragma once

class QAbstractButton;

// Makes Enter press the push button while it has the focus, as Space does. The button does
// not become a default button: Enter pressed in another control does not press it.
void PressOnEnter(QAbstractButton* button);
