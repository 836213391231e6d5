#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace skyvane::core {

// The error half of a Result, so that `return fail(error);` reads as what it is.
template <typename E> struct Failure {
    E error;
};
template <typename E> Failure<E> fail(E error)
{
    return {std::move(error)};
}

// A value or an error, never both and never neither.
template <typename T, typename E> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// An operation that gives nothing back but may fail.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Failure<E> failure) : error_(std::move(failure.error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const E& error() const { return *error_; }

private:
    std::optional<E> error_;
};

} // namespace skyvane::core
