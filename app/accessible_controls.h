#pragma once

// Tells screen readers what the window's own controls are: the footer is a link that opens the
// maker's page, every flat button, a sport's too, can be pressed, a sport's button and an odds
// format are choices that report whether they are chosen, the main window and the odds history's
// windows are frames and the error box an alert. Qt's own interfaces would show the footer as plain
// text and offer a sport button only "toggle", which checks it without choosing the sport. A press
// returns at once and the click follows on the event loop. Installed once for the application.
void installAccessibleControls();
