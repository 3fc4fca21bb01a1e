#pragma once

// Tells screen readers what the window's own controls are: the footer is a link that opens the
// maker's page, and every flat button, a sport's too, can be pressed. Qt's own interfaces
// would show the footer as plain text and offer a sport button only "toggle", which checks it
// without choosing the sport. Installed once for the application.
void installAccessibleControls();
