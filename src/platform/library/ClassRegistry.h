#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Clip.h"

namespace pelmo {

class Library;

// Builds an instance of a code class for the library. `linkage` is the clip definition the instance
// stands for (empty when the data names only the class); the factory usually fills the new object
// from it with `lib.populate(*obj, linkage)`.
using ClassFactory = std::function<std::unique_ptr<Clip>(Library& lib, const std::string& linkage)>;

// The code classes that library data may name for placed children ("class": "InfoBar"), by class
// name. The game makes one and hands it to Library::load; there is no global registry.
class ClassRegistry {
public:
    // Registering one name twice is a programming error.
    void add(const std::string& className, ClassFactory factory);
    // For a class built by its default constructor and filled from its linkage.
    template <typename T>
    void add(const std::string& className) {
        add(className, [](Library& lib, const std::string& linkage) -> std::unique_ptr<Clip> {
            auto obj = std::make_unique<T>();
            if (!linkage.empty()) populateFrom(lib, *obj, linkage);
            return obj;
        });
    }

    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    // Null when the class is not registered.
    const ClassFactory* find(const std::string& className) const;
    std::vector<std::string> names() const;

private:
    static void populateFrom(Library& lib, Clip& target, const std::string& linkage);
    std::map<std::string, ClassFactory> factories_;
};

}  // namespace pelmo
