#pragma once

// Lets the window manager close a window that a modal box blocks. Qt drops such a request
// (the title bar's close button, Alt+F4, `wmctrl -c`), so without this the program could only
// be ended by a signal while a box is open. The request then reaches the window's close(),
// whose handler decides what becomes of the box. Installed once for the application; does
// nothing on other platforms than X11.
void installBlockedCloseRequests();
