#pragma once
// Errors handed over a module's boundary as data. A program and a library it
// loads may each carry their own copy of the C++ runtime (the headless
// program links it statically to start faster), and an exception thrown by
// one copy cannot be caught by the other. The module catches at its entry
// and the program throws the same kind of error again.
#include <string>
#include <utility>

#include "platform/errors.hpp"

namespace arbolab {

struct CarriedError {
    enum class Kind { None, Conversion, InputOutput, ResultFile, Input, Other };
    Kind kind = Kind::None;
    std::string text, caption;
};

// Inside a catch block: the exception in flight as data.
CarriedError carryCurrentError() noexcept;

// Throws `error` again as its kind; returns when there is none.
void throwCarried(const CarriedError& error);

// Calls f(args...) and returns its result; an exception leaves as `error`
// (the result then default-made).
template <class F, class... Args>
auto callCarryingErrors(CarriedError& error, F&& f, Args&&... args) noexcept -> decltype(f(args...)) {
    try {
        return f(std::forward<Args>(args)...);
    } catch (...) {
        error = carryCurrentError();
        return {};
    }
}

// The other side: calls f(args..., error) of a module and throws its error
// here, as its own kind.
template <class F, class... Args>
auto callThrowingCarried(F f, Args&&... args) {
    CarriedError error;
    auto result = f(std::forward<Args>(args)..., error);
    throwCarried(error);
    return result;
}

}  // namespace arbolab
