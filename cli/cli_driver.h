#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class MainWindow;

// The action that prints the odds history of the final table's matches.
inline constexpr std::string_view HistoryAction = "history";
// The click on Update.
inline constexpr std::string_view UpdateAction = "update";

// The driver's actions: each a word for what the user does with the mouse, and history.
bool isCliAction(std::string_view action);
// The words of every action, for the usage message, wrapped after `width` characters.
std::string cliActionWords(std::size_t width);
// Does what the user would: a click on the action's control, or a double click on the odds
// grid, through the controls' own public API, so that the window's event handling runs.
void runCliAction(MainWindow& window, std::string_view action);
// The selection, the codes, the label's caption and the table, one line each.
void printFinalState(const MainWindow& window, std::FILE* out);
