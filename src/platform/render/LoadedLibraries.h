#pragma once

namespace pelmo {

// Keeps every shared library loaded so far loaded for the life of the process. SDL loads and
// unloads the GL driver with its renderers; Mesa's start-up is slow, and a library that stays keeps
// its symbols for the leak checker's reports (an unloaded one shows as an unknown module).
void pinLoadedLibraries();

}  // namespace pelmo
