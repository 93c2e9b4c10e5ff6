#pragma once
// The diagnostic log and error reports.

#include <functional>
#include <string>
#include <string_view>

namespace pr {

/// Diagnostic lines go through one on/off switch (the game switches it off early in a run; --verbose
/// keeps it on). Errors about bad input (a damaged save, a malformed data file) are always reported.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    Log();
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = !locked_ || on ? on : enabled_; }
    /// Keeps the log on whatever later setEnabled(false) calls say (the --verbose switch).
    void lockOn() {
        enabled_ = true;
        locked_ = true;
    }
    /// A diagnostic line; dropped while the log is off.
    void write(std::string_view line);
    /// An error or warning for the player or tester; never dropped.
    void error(std::string_view line);
    /// Replaces where lines go (default: standard error). Returns the previous sink.
    Sink setSink(Sink sink);

private:
    bool enabled_ = true;
    bool locked_ = false;
    Sink sink_;
};

}  // namespace pr
