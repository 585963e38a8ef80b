#pragma once

#include <string>

namespace pelmo {

// A shared library opened when it is first needed rather than when the program starts, and never
// closed, with its functions found by name. What could not be opened or found is said in why().
class LateLibrary {
public:
    explicit LateLibrary(const char* soname);

    // Finds the function `name` into `out`; false, with the first name missing kept in why(),
    // when the library has none or could not be opened.
    template <typename F>
    bool find(const char* name, F& out) {
        out = reinterpret_cast<F>(symbol(name));
        return out != nullptr;
    }

    bool opened() const { return handle_ != nullptr; }
    const std::string& why() const { return why_; }

private:
    void* symbol(const char* name);

    const char* soname_;
    void* handle_ = nullptr;
    std::string why_;
};

}  // namespace pelmo
