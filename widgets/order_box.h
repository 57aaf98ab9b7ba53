// The editable box in which the order is chosen or typed.
#pragma once

class QComboBox;

// The index of the item whose text the editable box shows exactly, or -1 for text that is no
// item.
int ItemOfText(const QComboBox* box);

// Makes the editable box's Up and Down keys and its wheel step from the item that the shown
// text selects, and show the first item when the text selects none: after "5" was picked and
// "3" typed, Down shows "4". Each step reports the item as a pick from the list does. A line
// end at the end of the text (pasted "4" LF) is dropped as it comes in.
void StepFromShownText(QComboBox* box);
