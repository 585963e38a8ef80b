/*
 * Keeps one lazily loaded library and builds both tables from it, so any accessor may be called
 * first.
 */
#include "support/GameTables.h"

#include <memory>
#include <stdexcept>

#include "app/GameClasses.h"

namespace pelmo::test {

const Library& gameLibrary() {
    static const std::unique_ptr<Library> library = [] {
        auto loaded = Library::load(PELMO_ASSET_DIR, gameClasses());
        // Throwing leaves the static uninitialised, so the next call tries the load again.
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(loaded.value());
    }();
    return *library;
}

const GamePro& gamePro() {
    static const GamePro tables(gameLibrary());
    return tables;
}

const MsgPro& msgPro() {
    static const MsgPro headlines(gameLibrary());
    return headlines;
}

}  // namespace pelmo::test
