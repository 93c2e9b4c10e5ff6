#pragma once
// The race time format of the race clock and the results board.

#include <string>

/// t seconds as the race clock shows them: "07:250" below one minute (two-digit seconds, a colon,
/// three-digit milliseconds), "1:05:300" or "12:00:000" from one minute on (minutes without a leading
/// zero in front). Negative times read as 0.
std::string raceTimeText(float t);

/// t seconds in milliseconds, rounded to the nearest (halves to even): 12.3456 s → 12346.
int raceTimeMilliseconds(float t);
