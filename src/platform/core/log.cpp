/*
 * Sends lines to a replaceable sink; only write obeys the on/off switch, and an empty sink
 * silences both calls.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace pr {

Log::Log() {
    // The view need not end in a null, so its length goes in as the precision.
    sink_ = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); };
}

void Log::write(std::string_view line) {
    if (enabled_ && sink_) sink_(line);
}

void Log::error(std::string_view line) {
    if (sink_) sink_(line);
}

Log::Sink Log::setSink(Sink sink) {
    Sink old = std::move(sink_);
    sink_ = std::move(sink);
    return old;
}

}  // namespace pr
