#pragma once

#include "model/Low.h"
#include "../model/Low.h"
#include <vector>
