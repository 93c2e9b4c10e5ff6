/*
 * Closes a share of the camera's gap to its goal each physics step: at damp 0.2, 10 units become
 * 8.
 */
#include "online/camera_follow.h"

namespace online {

void CameraFollow::onPhysicsStep() {
    if (!target) return;
    pr::Transform& t = transform();
    const pr::Vec3 goal = target->transform().transformPoint(offsetPosition);
    t.setPosition(glm::mix(t.position(), goal, damp));
    t.lookAt(target->transform().position());
}

}  // namespace online
