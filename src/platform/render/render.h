#pragma once
// Cameras and particle effects. For now the state game code sets and reads; the OpenGL renderer draws
// from this state.

#include "platform/core/core.h"

namespace pr {

/// A rectangle in screen fractions: (0, 0) bottom left, (1, 1) top right.
struct ViewportRect {
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    bool operator==(const ViewportRect&) const = default;
};

/// A camera on a scene object; it looks along its object's forward direction.
class Camera : public Component {
public:
    ViewportRect rect;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.05f;
    float farClip = 500.0f;
    /// Cameras draw in increasing depth order.
    float depth = 0.0f;
    Vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
};

/// A particle effect on a scene object (nitro flame, exhaust, respawn cloud).
class ParticleEffect : public Component {
public:
    bool playOnAwake = false;
    bool looping = true;

    void onCreate() override {
        if (playOnAwake) play();
    }
    void play() {
        playing_ = true;
        paused_ = false;
    }
    void pause() {
        if (playing_) paused_ = true;
    }
    void stop() {
        playing_ = false;
        paused_ = false;
    }
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }

private:
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace pr
