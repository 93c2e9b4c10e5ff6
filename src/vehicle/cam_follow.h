#pragma once
// The race camera: a chase camera behind and above the followed car.

#include <string>

#include "platform/core/core.h"

class CarController;

/// Chase camera: stays `distance` behind and `height` above its target, lags behind the target's heading
/// and height, and looks at it. Follows once per physics step.
class Cam_Follow : public pr::Component {
public:
    pr::Ref<pr::GameObject> target;  ///< the followed point (a car's camTarget)
    float distance = 10.0f;
    float height = 5.0f;
    float rotationDamping = 3.0f;
    float heightDamping = 2.0f;
    bool b_Pause = false;
    bool b_Find_Target_Automatically = false;

    void onStart() override;
    void onPhysicsStep() override;

    /// Follows the car; in split screen takes the left half of the screen.
    void InitCamera(CarController* car, bool b_Splitscreen);
    /// Follows the car; in split screen "P1" takes the top half and "P2" the bottom half.
    void InitCameraHorizontal(CarController* car, bool b_Splitscreen, const std::string& PlayerName);
    /// Toggles the pause.
    void Pause() { b_Pause = !b_Pause; }
};
