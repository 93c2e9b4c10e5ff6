#pragma once
// A token bucket: `rate` messages a second on average, at most `burst` at once.

#include <algorithm>

namespace prs {

class TokenBucket {
  public:
    TokenBucket(double rate = 50.0, double burst = 100.0) : rate_(rate), burst_(burst), tokens_(burst) {}
    /// Takes one token at time `now` (seconds); false when the bucket is empty.
    bool take(double now) {
        tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
        last_ = now;
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

  private:
    double rate_, burst_, tokens_;
    double last_ = 0.0;
};

}  // namespace prs
