#pragma once

#include <string>

namespace pelmo {

// How long the player was away, as the float of a return tells it, in whole units cut down:
// "45초", "12분", "2시간", "2시간 5분", "3일 4시간".
namespace AwayTime {

std::string duration(double ms);
// The float's line: the time away, and the offline earnings' limit when the time went past it
// ("2시간 10분 자리 비움 · 최대 30분"). A time that is no number, or below zero, counts as none.
std::string line(double awayMs, double limitMs);

}  // namespace AwayTime

}  // namespace pelmo
