#pragma once
// Outcomes travel as values: core never throws across its interface and never
// shows anything. The window and the command-line tool decide how to tell the user.

#include <string>
#include <utility>
#include <variant>

namespace vardolin {

// What kind of failure an Error is, for callers that act on it (ask the user,
// choose an exit status). The message itself is always in the cause.
enum class ErrorCode {
    Other,
    NotFound,            // the file or folder does not exist
    NotRegularFile,      // a folder, pipe, device or broken link where a file was expected
    TooLarge,            // larger than kMaxReadBytes: not read at all
    TooSlow,             // reading took longer than kReadTimeLimit
    AccessDenied,        // the caller's own rights do not allow it; a read-only file included
    OwnerNotKept,        // replacing the file would have given it another owner or group
    AttributesNotKept,   // replacing the file would have lost its extended attributes or access rights
    TemplateIncomplete,  // the template does not hold every setting alone on a line of its own
    Locked,              // another program kept the kit folder locked for too long
    ChangedOnDisk,       // the file is no longer what was loaded
};

struct Error {
    std::string file;   // the file or folder the failure concerns, as the user knows it
    std::string cause;  // why, in words a modder understands
    ErrorCode code = ErrorCode::Other;

    // "FILE: CAUSE", or just the cause when no file is concerned.
    std::string Message() const { return file.empty() ? cause : file + ": " + cause; }
};

template <class T>
class [[nodiscard]] Result {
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
