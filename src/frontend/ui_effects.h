#pragma once
// Small self-contained behaviours the menus and result pages put on their elements: a two-state image
// (SelectASprite), the stamp (objStamp), a glint across a button (ShineEffect), curve-driven pulsing and
// movement (objGrow, objTranslate), continuous rotation (SimpleRotation), a one-shot scale animation
// (SimpleScale) and delayed switching of objects (DelayEnableSc). Each acts on its own object or the
// objects in its fields; "each frame" is the frame time of the last frame. The graphics settings page is
// QualitySelector (quality_selector.h).
//
// The editor-only helpers of the original scenes (gizmos, flag-field attributes, the sky demonstration
// record) have no effect while the game runs and are left out.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/curve.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

/// A UI image with an "off" and an "on" picture.
class SelectASprite : public pr::Component {
  public:
    std::string SpriteOFF, SpriteON;  ///< sprite names; an unset SpriteOFF becomes the image's own picture
    pr::Ref<pr::Image> sr;           ///< the image of this object (taken before the first frame)

    void onStart() override;
    void F_Sprite_OFF();
    /// Shows SpriteON when it is set.
    void F_Sprite_ON();
};

/// The stamp: the element shows large and shrinks onto its place with a thump. AP_LogoAnimation starts
/// it; ZNK_CheckIfAnimationEnded reports its end (the results board waits on it).
class objStamp : public pr::Component {
  public:
    float speed = 0.5f;                         ///< shrink speed, scale units per second
    pr::Vec3 startScale{0.0f};                  ///< the rest scale, taken when the animation starts
    pr::Vec2 startScaleMovement{5.0f, 5.0f};    ///< x and y scale the stamp first shows at
    pr::Ref<pr::AudioSource> _Source;
    std::shared_ptr<pr::AudioClip> a_Boom;
    bool b_WaitBeforMoving = false;             ///< wait 0.25 s before and 1 s after the movement
    bool b_AnimationEnded = false;
    pr::Curve curve;                            ///< carried, not read
    float t = 0.0f;                             ///< reset to 0 when the stamp shows; not read
    pr::KeyCode _Letter = pr::KeyCode(121);     ///< carried, not read

    /// Starts the animation (from the current local scale as the rest scale).
    void AP_LogoAnimation();
    bool ZNK_CheckIfAnimationEnded() const { return b_AnimationEnded; }

  private:
    pr::Routine run();
};

/// A glint sweeping across a button: after a short settle the button eases to 0.9 scale, then ShineObj
/// slides to local x = Offset in Speed seconds after a random pause of MinDelay..MaxDelay, jumps back to
/// −2 × Offset and goes again, for as long as the object exists.
class ShineEffect : public pr::Component {
  public:
    pr::Ref<pr::GameObject> ShineObj;  ///< the glint (its transform moves)
    float Offset = 0.0f;
    float Speed = 1.0f;  ///< seconds per sweep
    float MinDelay = 1.0f, MaxDelay = 3.0f;

    void onStart() override;
    /// Sweeps so far (tests and the screenshots read it).
    int sweeps() const { return sweeps_; }

  private:
    pr::Routine run();
    void sweep();
    int sweeps_ = 0;
};

/// Pulsing: each frame t += frame time × speed and the scale is (startScale.x, startScale.y) × curve(t mod 1).
class objGrow : public pr::Component {
  public:
    pr::Curve curve;
    float t = 0.0f;
    float speed = 0.5f;
    pr::Vec3 startScale{1.0f};  ///< the local scale before the first frame

    void onStart() override;
    void onFrame() override;
};

/// Curve-driven movement: each frame t += frame time × speed; every flagged axis of the local position
/// becomes startPosition on that axis × curve(t mod 1); the others keep their current value.
class objTranslate : public pr::Component {
  public:
    pr::Curve curve;
    float t = 0.0f;
    float speed = 0.5f;
    pr::Vec3 startPosition{0.0f};  ///< the local position before the first frame
    bool AxisX = false, AxisY = false, AxisZ = false;

    void onStart() override;
    void onFrame() override;
};

/// Continuous rotation: each frame by the Euler angles dir × speed × frame time (degrees), world axes.
class SimpleRotation : public pr::Component {
  public:
    int speed = 10;
    pr::Vec3 dir{0.0f, 1.0f, 0.0f};

    void onFrame() override;
};

/// A one-shot scale animation of a UI element: while startAnimation is set, tmpTime moves towards 1 by
/// frame time × speed and the scale is (curveX(tmpTime), curveY(tmpTime), 1); at 1 it stops by itself.
/// Starting again needs tmpTime reset.
class SimpleScale : public pr::Component {
  public:
    int speed = 2;
    pr::Vec3 dir{0.0f, 1.0f, 0.0f};  ///< carried, not read
    pr::Curve curveX, curveY;
    float tmpTime = 0.0f;
    pr::Ref<pr::RectTransform> rectTransform;
    bool startAnimation = false;

    void onFrame() override;
};

/// Delayed switching: DelayToEnb seconds after the start, deactivates ObjToDisable, then activates
/// ObjToEnable.
class DelayEnableSc : public pr::Component {
  public:
    std::vector<pr::Ref<pr::GameObject>> ObjToEnable, ObjToDisable;
    float DelayToEnb = 0.0f;

    void onStart() override;

  private:
    pr::Routine run();
};
