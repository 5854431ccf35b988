#pragma once

#include "engine/checked.h"

#include <utility>

namespace morvessa {

// Runs one independent step of a handler. A step that fails is skipped without
// a message and the handler goes on with the next one; any other exception is
// a bug and is left to terminate. Returns whether the step completed.
template <class F>
bool step(F&& f) noexcept(false)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const StepFailed&) {
        return false;
    }
}

} // namespace morvessa
