// Built only by the test Layers.PlatformCannotIncludeGame, as a platform file: the second include
// must not be found.
#include "platform/core/Clock.h"
#include "model/MainState.h"
