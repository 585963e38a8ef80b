#pragma once

#include <mutex>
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

// A table of a late library's functions as its loader left it: usable, or why not.
template <typename Table>
struct LoadedTable {
    Table functions{};
    bool ok = false;
    std::string why;
};

// The table `load` makes, made once for the life of the process, from whichever thread asks first;
// null, with why it is not usable in `why`, when it could not be made.
template <typename Table>
const Table* loadOnce(LoadedTable<Table> (*load)(), std::string* why) {
    static std::once_flag once;
    static LoadedTable<Table> loaded;
    std::call_once(once, [load] { loaded = load(); });
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace pelmo
