#pragma once
// Outcomes travel as values: core never throws across its interface and never
// shows anything. The window and the command-line tool decide how to tell the user.

#include <string>
#include <utility>
#include <variant>

namespace vardolin {

struct Error {
    std::string file;   // the file or folder the failure concerns, as the user knows it
    std::string cause;  // why, in words a modder understands

    // "FILE: CAUSE", or just the cause when no file is concerned.
    std::string Message() const { return file.empty() ? cause : file + ": " + cause; }
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace vardolin
