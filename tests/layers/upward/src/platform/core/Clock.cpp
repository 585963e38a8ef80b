#include "platform/core/Clock.h"
#include "app/Main.h"
