#pragma once
// Ground surfaces: a designer table that swaps a car's grip values on differently tagged ground.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/core.h"

/// One ground surface.
struct _Surface {
    std::string _Tag = "Asphalt";
    float CoeffZWhenCarIsSlow = 1.5f;
    float BrakeForce = 20.0f;
    float GripForward = 1.0f;
    float SlideCoeff = 0.12f;
    float SlideEulerAngleY = 10.0f;
};

/// The surface table; record 0 is the default surface.
struct grip_Datas {
    std::vector<_Surface> listOfSurface;

    /// Reads a table: an array of {"tag", "coeffZWhenCarIsSlow", "brakeForce", ...}; missing fields keep
    /// their defaults. Throws pr::DataError naming `file` and the field on a malformed value.
    static grip_Datas fromJson(const nlohmann::json& j, const std::string& file, const std::string& field);
};

/// Holds the scene's surface table, on the object named "Surface_Manager".
class SurfaceManager : public pr::Component {
public:
    grip_Datas grip;
};
