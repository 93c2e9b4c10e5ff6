#pragma once
// The difficulty table: per level, one column of driving values per computer car. It sits on the
// "Game_Manager" object; the level used is the stored "DifficultyChoise".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

/// One difficulty level. Every list is indexed by computer-car index c = playerNumber − 2.
struct _difficulties {
    std::string name;                         ///< "Easy", "Medium", "Expert"
    std::vector<float> addGlobalSpeedOffset;  ///< → CarController::offsetSpeedDifficultyManager
    std::vector<int> waypointSuccesRate;      ///< → CarAI::successRate_BestTargetPos
    std::vector<float> waypointMinTarget;     ///< → CarAI::TargetPosMin
    std::vector<float> waypointMaxTarget;     ///< → CarAI::TargetPosMax
    std::vector<int> speedSuccesRate;         ///< → CarAI::successRate_BestOffsetSpeed
    std::vector<float> speedOffset;           ///< → CarAI::offsetSpeedMin
    std::vector<int> rotationSuccesRate;      ///< → CarAI::successRate_BestOffsetRandomEulerAngle
    std::vector<float> rotationOffset;        ///< → CarAI::offsetRandomEulerAngleMin

    /// Computer cars this level has a column for (the length of its lists).
    size_t columns() const { return addGlobalSpeedOffset.size(); }
};

/// The difficulty table component.
class DifficultyManager : public pr::Component {
  public:
    std::vector<_difficulties> difficulties;
};

/// The file the game's difficulty table is read from, under data/.
inline constexpr const char* kDifficultyFile = "difficulty.json";

/// Reads a difficulty table: {"difficulties": [{"name", "addGlobalSpeedOffset": [...], ...}, ...]}. Every
/// level must have all eight lists, all of one length. Throws pr::DataError naming the file, the field
/// and the problem.
std::vector<_difficulties> readDifficulties(const std::filesystem::path& file);
/// Reads the levels from the text of a file named `file` (for messages); throws as readDifficulties.
std::vector<_difficulties> parseDifficulties(std::string_view text, const std::string& file);
