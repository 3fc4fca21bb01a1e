#pragma once

#include <cstdio>
#include <string_view>

class TForm1;

// The driver's actions, each a name for what the user does with the mouse.
bool isCliAction(std::string_view action);
// Does what the user would: a left click on the action's control, or a double click on the
// odds table, delivered as mouse events so that the window's own event handling runs.
void runCliAction(TForm1& form, std::string_view action);
// The selection, the codes, the label's caption and the table, one line each.
void printFinalState(const TForm1& form, std::FILE* out);
