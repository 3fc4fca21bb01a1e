#pragma once

// The user's own choices, kept across starts in ~/.config/brenlow/brenlow.conf (or under
// $XDG_CONFIG_HOME), shared by the window and brenlow-cli.
namespace user_settings {

// How many days the odds history keeps its changes: [history] keepDays, at least 1.
int historyKeepDays();
// Whether the table marks moved prices: [history] showMovement, on unless turned off.
bool showsOddsMovement();
void setShowsOddsMovement(bool shown);

} // namespace user_settings
