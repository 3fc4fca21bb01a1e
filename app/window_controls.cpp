/*
 * Searches the actions in table order and returns the first control whose word matches, or
 * nullptr.
 */
#include "app/window_controls.h"

QWidget* WindowControls::forAction(std::string_view word) const {
    for (const auto& [action, control] : actions)
        if (action == word)
            return control;
    return nullptr;
}
