/*
 * Keeps the code classes and table shapes that loading checks the data against, each under a name
 * used once. Class registrations all end in the `add` that takes a ClassFactory, so its checks
 * cover every kind of factory, and Library later looks the factory up with `find` and calls it.
 * `noOwner` ends the program when a class asks its BuildContext for an owner that was not offered.
 */
#include "platform/library/ClassRegistry.h"

#include "platform/core/Check.h"
#include "platform/library/Library.h"

namespace pelmo {

void ClassRegistry::add(const std::string& className, ClassFactory factory) {
    PELMO_CHECK(!className.empty() && factory && !factories_.count(className), "ClassRegistry: class \"" + className + "\" " +
                                                                                   (className.empty() ? "needs a name"
                                                                                    : !factory        ? "needs a factory"
                                                                                                      : "is registered twice"));
    factories_.emplace(className, std::move(factory));
}

void ClassRegistry::add(const std::string& className, PlainClassFactory factory) {
    ClassFactory full;
    // An empty plain factory must leave `full` empty too: wrapped in the lambda it would pass the
    // check for a missing factory and fail only when called.
    if (factory)
        full = [plain = std::move(factory)](Library& lib, const std::string& linkage, const BuildContext&) { return plain(lib, linkage); };
    add(className, std::move(full));
}

const ClassFactory* ClassRegistry::find(const std::string& className) const {
    auto it = factories_.find(className);
    return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> ClassRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, f] : factories_) out.push_back(name);
    return out;
}

void ClassRegistry::addTable(const std::string& tableName, TableShape shape) {
    PELMO_CHECK(!tableName.empty() && !tables_.count(tableName),
                "ClassRegistry: table \"" + tableName + "\" " + (tableName.empty() ? "needs a name" : "is registered twice"));
    tables_.emplace(tableName, std::move(shape));
}

void ClassRegistry::populateFrom(Library& lib, Clip& target, const std::string& linkage, const BuildContext& context) {
    // Defined here because the header only forward-declares Library.
    lib.populate(target, linkage, context);
}

void BuildContext::noOwner(const char* className, const std::type_info& type) {
    std::fprintf(stderr, "Library: class \"%s\" is built with no owner of type %s\n", className, type.name());
    std::abort();
}

}  // namespace pelmo
