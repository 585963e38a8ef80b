#pragma once

#include "common/Fine.h"
#include "platform/core/Clock.h"
