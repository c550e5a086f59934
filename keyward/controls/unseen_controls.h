#pragma once
// Controls the user cannot see never take the keyboard focus: a window design parks state
// holders and test buttons below its visible area, and Tab, Shift+Tab or the focus that a
// window takes back after a dialog closes must never land on them.
class QWidget;

// Takes the focus from every control of `window` that lies wholly outside the visible part of
// its window (hidden controls Qt already passes over).
void keepUnseenControlsFromFocus(QWidget *window);

// Applies the above to every window as it is shown; installed once for the application.
void guardUnseenControls();
