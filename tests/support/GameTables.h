#pragma once

#include "model/GamePro.h"
#include "model/MsgPro.h"
#include "platform/library/Library.h"

namespace pelmo::test {

// The game's own library, loaded once per test program with the game's classes and tables, for
// tests that read the tables without a running game. A library that does not load fails the test
// that asked for it with the library's errors.
const Library& gameLibrary();
// Its tables, read as the game reads them.
const GamePro& gamePro();
const MsgPro& msgPro();

}  // namespace pelmo::test
