#pragma once
// The one exception the platform uses: a data file that cannot be read. Thrown only while loading and
// caught at the loader's edge, where it becomes a clear message and a safe default.

#include <cstdio>
#include <stdexcept>
#include <string>

namespace pr {

/// A malformed data file: which file, which field, what is wrong.
class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string field, std::string problem)
        : std::runtime_error(file + ": " + (field.empty() ? std::string() : field + ": ") + problem),
          file_(std::move(file)), field_(std::move(field)), problem_(std::move(problem)) {}
    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }
    const std::string& problem() const { return problem_; }
    /// A number as a message shows it: 0.8, 500, 1e+06.
    static std::string numberText(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

private:
    std::string file_, field_, problem_;
};

/// A number read from a data file, checked to lie from lo to hi (a NaN or an infinity never does).
/// Throws a DataError naming the file, the field and the range.
inline float checkedNumber(double v, const std::string& file, const std::string& field, double lo, double hi) {
    if (!(v >= lo && v <= hi))
        throw DataError(file, field,
                        "must be a number from " + DataError::numberText(lo) + " to " + DataError::numberText(hi));
    return float(v);
}

}  // namespace pr
