#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

namespace morvessa {

// Thrown when a step of a handler cannot complete: arithmetic that leaves its
// integer width, an index outside a control array, a stored value that is not
// a number. Only the step runner catches it; it never crosses the event loop.
struct StepFailed {
    const char* what = "";
};

[[noreturn]] inline void failStep(const char* why) { throw StepFailed{why}; }

// Game integers are 16 or 32 bits wide and their overflow is behaviour: the
// step fails. These helpers compute in the result type and never wrap.
template <std::signed_integral T, std::integral A, std::integral B>
T checkedAdd(A a, B b)
{
    T r;
    if (__builtin_add_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <std::signed_integral T, std::integral A, std::integral B>
T checkedSub(A a, B b)
{
    T r;
    if (__builtin_sub_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <std::signed_integral T, std::integral A, std::integral B>
T checkedMul(A a, B b)
{
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <std::signed_integral T, std::integral U>
T checkedNarrow(U v)
{
    T r;
    if (__builtin_add_overflow(v, U{0}, &r))
        failStep("overflow");
    return r;
}

// In-place forms for the common `x += y` on a state variable.
template <std::signed_integral T, std::integral B>
void addTo(T& x, B b) { x = checkedAdd<T>(x, b); }

template <std::signed_integral T, std::integral B>
void subtractFrom(T& x, B b) { x = checkedSub<T>(x, b); }

} // namespace morvessa
