#pragma once

#include <cstdint>

namespace pelmo {

// Where the fever time stands, as its feverStat holds it. The shop and the data screen only notice a
// due fever (Waiting, then Due); the game screen runs it through every state and back to Waiting.
enum class FeverStat : std::int32_t {
    Waiting = 0,     // not due
    Due = 1,         // due: the pull switch is shown
    Playing = 2,     // running, FEVER_TIME_CNT_MAX frames
    After = 3,       // the pause after it, FEVER_DISP_CNT_MAX frames
    ResultOpen = 4,  // the result popup is open
    Closing = 5,     // the popup closed; the next frame is back to Waiting
};

}  // namespace pelmo
