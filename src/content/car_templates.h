#pragma once
// Car templates: the designer's car definitions (data/cars.json) and the builder that makes a car's
// object hierarchy from one.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

/// The shape of a car's body above its chassis.
enum class CarBody { Coupe, Wedge, Pickup, Van };

/// One car as the designer describes it. Tuning values are CarController fields by name.
struct CarDef {
    std::string name;         ///< template name, e.g. "Car_01"
    std::string displayName;  ///< shown on the car selection page
    int price = 0;
    CarBody body = CarBody::Coupe;  ///< "body": "coupe", "wedge", "pickup" or "van"
    pr::Vec3 bodyColor{0.9f, 0.2f, 0.2f};
    pr::Vec3 accentColor{0.95f, 0.95f, 0.95f};
    float length = 0.4f, width = 0.22f, height = 0.08f, wheelRadius = 0.05f, wheelWidth = 0.04f;
    float mass = 8.0f, drag = 0.0f, angularDrag = 0.5f;
    std::map<std::string, float> floats;           ///< float fields of CarController
    std::map<std::string, pr::Vec3> vectors;       ///< 3-vector fields
    std::map<std::string, pr::Curve> curves;       ///< curve fields
};

/// Reads data/cars.json; throws pr::DataError naming the file (its path as given), the field and the
/// problem.
std::vector<CarDef> readCarDefs(const std::filesystem::path& file);
/// Reads car definitions from the text of a file named `file` (for messages); throws as readCarDefs.
std::vector<CarDef> parseCarDefs(std::string_view text, const std::string& file);

/// The game's car templates by name, built from the car definitions.
class CarTemplates {
public:
    explicit CarTemplates(std::vector<CarDef> defs);
    CarTemplates(const CarTemplates&) = delete;
    CarTemplates& operator=(const CarTemplates&) = delete;
    /// The template with this name, or null.
    const pr::ObjectTemplate* find(const std::string& name) const;
    const CarDef* def(const std::string& name) const;
    const std::vector<CarDef>& defs() const { return defs_; }

private:
    std::vector<CarDef> defs_;
    std::vector<std::unique_ptr<pr::ObjectTemplate>> templates_;
};

/// Builds the car hierarchy of `def` under `root` (the template's builder).
void buildCar(pr::GameObject& root, const CarDef& def);
/// Repaints a built car's body (the child "Grp_BodyPlusBlobShadow/Body") in `bodyColor`.
void paintCarBody(pr::GameObject& root, const CarDef& def, const pr::Vec3& bodyColor);

/// The layers the game's content uses. Layer 16 holds walls.
namespace layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Ground = 8;
inline constexpr int Car = 9;
inline constexpr int Trigger = 10;  ///< trigger volumes and markers: no car ray sees them
inline constexpr int FinishedCar = 11;  ///< a car that has finished: it no longer collides with cars
inline constexpr int Wall = 16;
/// What cars' suspension, slope and landing rays see.
inline constexpr uint32_t carRays = (1u << Default) | (1u << Ground) | (1u << Wall);
}  // namespace layers
