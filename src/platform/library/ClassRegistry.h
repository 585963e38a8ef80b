#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/display/Clip.h"
#include "platform/library/TableShape.h"

namespace pelmo {

class Library;

// The owners a clip is filled for: the code that fills a clip (a screen filling itself) names who
// is being built, and the library hands that down to every class instance it builds inside, so each
// gets its owner when it is made. Owners are found by their type; the platform keeps them as opaque
// pointers and never knows those types. A context is small and lives on the stack of the fill.
class BuildContext {
public:
    BuildContext() = default;
    // Offers `owner` to the classes built inside as each of the types given (say a screen as its own
    // type and as the interfaces it implements); `with<T>(x)` offers it as T alone.
    template <typename... As, typename T>
    BuildContext with(T& owner) const {
        static_assert(sizeof...(As) > 0, "name the types the owner is offered as");
        BuildContext c = *this;
        (c.owners_.push_back({&typeid(As), static_cast<As*>(&owner)}), ...);
        return c;
    }
    // The owner offered as T, the latest when several were; null when none was.
    template <typename T>
    T* find() const {
        for (auto it = owners_.rbegin(); it != owners_.rend(); ++it)
            if (*it->type == typeid(T)) return static_cast<T*>(it->owner);
        return nullptr;
    }
    // The owner a class needs; a class built where nobody offers one is a wiring mistake, so the
    // game stops at once and names the class, rather than leave it with a dead button.
    template <typename T>
    T& owner(const char* className) const {
        if (T* o = find<T>()) return *o;
        noOwner(className, typeid(T));
    }

private:
    [[noreturn]] static void noOwner(const char* className, const std::type_info& type);
    struct Entry {
        const std::type_info* type;
        void* owner;
    };
    std::vector<Entry> owners_;
};

// Builds an instance of a code class for the library. `linkage` is the clip definition the instance
// stands for (empty when the data names only the class); `context` holds the owners it is built
// for. The factory usually fills the new object with `lib.populate(*obj, linkage, context)`.
using ClassFactory = std::function<std::unique_ptr<Clip>(Library& lib, const std::string& linkage, const BuildContext& context)>;
// A factory for a class that needs no owner.
using PlainClassFactory = std::function<std::unique_ptr<Clip>(Library& lib, const std::string& linkage)>;

// What the code brings to library data: the code classes the data may name for placed children
// ("class": "InfoBar"), by class name, and the tables the code reads from it, each in the shape it
// reads it in. The game makes one and hands it to Library::load; there is no global registry.
class ClassRegistry {
public:
    // Registering one name twice is a programming error.
    void add(const std::string& className, ClassFactory factory);
    void add(const std::string& className, PlainClassFactory factory);
    // For a class built by its default constructor and filled from its linkage.
    template <typename T>
    void add(const std::string& className) {
        add(className, [](Library& lib, const std::string& linkage, const BuildContext& context) -> std::unique_ptr<Clip> {
            auto obj = std::make_unique<T>();
            if (!linkage.empty()) populateFrom(lib, *obj, linkage, context);
            return obj;
        });
    }

    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    // Null when the class is not registered.
    const ClassFactory* find(const std::string& className) const;
    std::vector<std::string> names() const;

    // A table the code reads: loading finds it in the library files' "tables" and checks it against
    // `shape`; a table missing, or one that no code reads, is a load error. Twice is a programming error.
    void addTable(const std::string& tableName, TableShape shape);
    const std::map<std::string, TableShape>& tables() const { return tables_; }

private:
    static void populateFrom(Library& lib, Clip& target, const std::string& linkage, const BuildContext& context);
    std::map<std::string, ClassFactory> factories_;
    std::map<std::string, TableShape> tables_;
};

}  // namespace pelmo
