#pragma once

#include <string>
#include <utility>
#include <variant>

namespace pelmo {

// A failure on its way out of a function, whatever value type the function's Result holds.
struct Failure {
    std::string message;
};

// A value or an error message; used where bad data, I/O or the network can fail.
template <typename T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Failure f) : v_(Error{std::move(f.message)}) {}
    static Result failure(std::string message) { return Result(Error{std::move(message)}); }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(v_); }
    T& value() { return std::get<0>(v_); }
    const std::string& error() const { return std::get<1>(v_).message; }

private:
    struct Error {
        std::string message;
    };
    explicit Result(Error e) : v_(std::move(e)) {}
    std::variant<T, Error> v_;
};

}  // namespace pelmo

// Returns the failure of `result` (any Result) from the enclosing function, which returns a Result
// of its own value type; a success goes on.
#define PELMO_RETURN_IF_FAILED(result)                                                                       \
    do {                                                                                                     \
        if (auto&& pelmo_result_ = (result); !pelmo_result_) return ::pelmo::Failure{pelmo_result_.error()}; \
    } while (false)
