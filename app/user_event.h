#pragma once

#include "platform/errors.h"
#include "platform/user_output.h"

#include <exception>
#include <new>

// Runs a handler as the outermost handler of one user event: an error ends it and every step
// below it, then shows here in the error box and never reaches Qt's event dispatch.
template <typename Handler> void runUserEvent(UserOutput& output, Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        output.showError(errorBoxText(OutOfMemoryMessage));
    } catch (const std::exception& error) {
        output.showError(errorBoxText(error.what()));
    }
}
