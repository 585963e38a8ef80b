#pragma once

#include <cstdint>

namespace pelmo {

// What the fever time just did, for the screen that shows it: its step gives the ones the frames
// bring, its start and the closing of its result give theirs.
struct FeverEvent {
    enum class Kind : std::int32_t {
        None = 0,
        Due,           // it fell due: the pull switch shows
        Started,       // the switch was pulled: the grains come down, the seconds run
        Second,        // one more second of play passed
        Ended,         // the play is over: the bonus is counted
        ResultSoon,    // the first frame of the wait before the result
        ResultDue,     // the wait is over: the result shows
        ResultClosed,  // its result was closed, its total credited
        Over,          // back to waiting for the next one
    };

    Kind kind = Kind::None;
    bool announced = false;    // Due: this is the first notice of this fever, its sound plays
    std::int32_t seconds = 0;  // Second: seconds of play left
    bool record = false;       // ResultDue: the catch beat the stored one, which it now is
    double credited = 0;       // ResultClosed: pieces credited
};

}  // namespace pelmo
