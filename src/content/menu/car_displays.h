#pragma once
// The car page's 3D displays: for each grid slot a turntable far below the menu with the slot's display
// pivot on it, lit by a sun like the tracks', and a camera that draws it into a picture (a RawImage on the
// page). A camera draws only while its picture is on screen.

#include <memory>
#include <string>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace content::menu {

/// Turns its object slowly round the vertical axis.
class Turntable : public pr::Component {
  public:
    float degreesPerSecond = 28.0f;
    void onFrame() override;
};

/// Keeps its camera drawing only while `view` (the picture showing it) is on screen.
class DisplayCamera : public pr::Component {
  public:
    pr::Ref<pr::Camera> camera;
    pr::Ref<pr::GameObject> view;
    void onFrame() override;
};

/// One slot's stand: the pivot its car hangs on, and the stand's root (cameras look at it).
struct CarStand {
    pr::GameObject* stand = nullptr;
    pr::GameObject* pivot = nullptr;  ///< the slot's display pivot (pivotToSpawnCar)
};

/// Builds slot `slot`'s stand with its turntable and display pivot.
CarStand makeCarStand(pr::Scene& s, int slot);

/// A picture `imageName` of the stand under `parent`, `size` canvas units at `centre`, and the camera
/// that draws it (`pixels` wide, the picture's shape); returns the picture.
pr::RawImage& addStandView(pr::Scene& s, const CarStand& stand, pr::GameObject& parent, const std::string& imageName,
                           pr::Vec2 centre, pr::Vec2 size, int pixels);

/// The sun over the stands (the tracks' sun: same direction, colour and strength).
void addDisplaySun(pr::Scene& s);

}  // namespace content::menu
