#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace result
{

// Why a call failed: a code the caller decides on, and one line a user reads, in the string
// type of the layer it crosses.
template <typename Code, typename Text = std::string> struct Error
{
    Code code{};
    Text message;
};

// A value, or the error that kept it from being had. `E` is Error<Code>, or a type built on
// it that says more.
template <typename T, typename E> class Result
{
  public:
    Result(T value) : content_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : content_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(content_); }
    T &value() & { return std::get<0>(content_); }
    T &&value() && { return std::get<0>(std::move(content_)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    const E &error() const { return std::get<1>(content_); }

  private:
    std::variant<T, E> content_;
};

// The end of a step that gives nothing back: empty when it succeeded.
template <typename E> using Status = std::optional<E>;

} // namespace result
