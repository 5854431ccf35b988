#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace morvessa {

// Thrown when a step of a handler cannot complete: arithmetic that leaves its
// integer width, an index outside a control array, a stored value that is not
// a number. Only the step runner catches it; it never crosses the event loop.
struct StepFailed {
    const char* what = "";
};

[[noreturn]] inline void failStep(const char* why) { throw StepFailed{why}; }

template <class T>
inline constexpr bool kGameInteger = (std::is_integral_v<T> && std::is_signed_v<T>);

// Game integers are 16 or 32 bits wide and their overflow is behaviour: the
// step fails. These helpers compute in the result type and never wrap.
template <class T, class A, class B>
T checkedAdd(A a, B b)
{
    static_assert(kGameInteger<T>);
    T r;
    if (__builtin_add_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <class T, class A, class B>
T checkedSub(A a, B b)
{
    T r;
    if (__builtin_sub_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <class T, class A, class B>
T checkedMul(A a, B b)
{
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        failStep("overflow");
    return r;
}

template <class T, class U>
T checkedNarrow(U v)
{
    T r;
    if (__builtin_add_overflow(v, U{0}, &r))
        failStep("overflow");
    return r;
}

// In-place forms for the common `x += y` on a state variable.
template <class T, class B>
void addTo(T& x, B b)
{
    x = checkedAdd<T>(x, b);
}

template <class T, class B>
void subtractFrom(T& x, B b)
{
    x = checkedSub<T>(x, b);
}

} // namespace morvessa
