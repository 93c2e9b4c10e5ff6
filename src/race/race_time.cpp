#include "race/race_time.h"

#include <cmath>
#include <cstdio>

#include "platform/core/math.h"

// The clock is a float and the format works in float too, so that a time such as 2.3 s (stored as
// 2.29999995) reads 02:300 and not 02:299.
std::string raceTimeText(float t) {
    if (!(t > 0.0f)) t = 0.0f;
    const long m = long(std::floor(t / 60.0f));
    const int s = int(std::floor(std::fmod(t, 60.0f)));
    const float ms = t * 1000.0f;
    const int f = int(std::floor(std::fmod(ms, 1000.0f)));
    char buf[48];
    if (m == 0)
        std::snprintf(buf, sizeof buf, "%02d:%03d", s, f);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02d:%03d", m, s, f);
    return buf;
}

int raceTimeMilliseconds(float t) {
    const float ms = t * 1000.0f;
    return pr::roundToIntHalfEven(double(ms));
}
