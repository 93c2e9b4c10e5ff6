#pragma once
// The one exception the platform uses: a data file that cannot be read. Thrown only while loading and
// caught at the loader's edge, where it becomes a clear message and a safe default.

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

private:
    std::string file_, field_, problem_;
};

}  // namespace pr
