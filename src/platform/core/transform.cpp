/*
 * Derives world values from the local position, rotation and scale by recursing up the parent
 * chain. Nothing is cached, so a moved parent shows in its children at the next read, but their
 * versions do not rise. World setters convert through the parent and end in the local setters,
 * which raise the version. Re-parenting updates both sides of the link before it tells the owner.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"

namespace pr {

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    touched();
}

void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    eulerHint_.reset();
    touched();
}

Vec3 Transform::localEulerAngles() const {
    // Several Euler triples describe one rotation, so converting the quaternion back could return
    // other angles than those set.
    if (eulerHint_) return *eulerHint_;
    return quatToEuler(localRotation_);
}

void Transform::setLocalEulerAngles(const Vec3& degrees) {
    localRotation_ = eulerToQuat(degrees);
    // Read back what was set (wrapped into [0, 360)), as a designer would expect.
    eulerHint_ = Vec3(repeat(degrees.x, 360.0f), repeat(degrees.y, 360.0f), repeat(degrees.z, 360.0f));
    touched();
}

void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    touched();
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quat& q) {
    // World rotation is parent * local, so the parent's part is taken off on the left.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    // Scale comes first, then rotation, then translation: with scale 2, no rotation and position
    // (5, 0, 0), the local point (1, 0, 0) becomes (7, 0, 0).
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec3 q = glm::inverse(localRotation_) * (p - localPosition_);
    // An axis with zero scale has no inverse; its coordinate becomes 0 instead of infinite.
    auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
    return {div(q.x, localScale_.x), div(q.y, localScale_.y), div(q.z, localScale_.z)};
}

Vec3 Transform::transformVector(const Vec3& local) const {
    Vec3 v = localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformVector(v) : v;
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

void Transform::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    Quat q = eulerToQuat(eulerDegrees);
    // A factor on the left turns about world axes, one on the right about the transform's own
    // axes.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::translate(const Vec3& delta, bool worldSpace) {
    // transformDirection leaves scale out, so a local delta keeps its length in world units.
    setPosition(position() + (worldSpace ? delta : transformDirection(delta)));
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    if (glm::dot(d, d) < 1e-20f) return;
    setRotation(lookRotation(d, worldUp));
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // isChildOf is also true for the transform itself, so this refuses self-parenting too.
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    // The world values must be read before the link changes, because they are computed through
    // parent_.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : kVecOne;
        // A world scale of 2 under a parent scale of 4 gives a local 0.5; under a zero parent
        // scale the world figure is kept.
        auto div = [](float a, float s) { return s != 0.0f ? a / s : a; };
        setLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    touched();
    owner_.hierarchyChanged();
}

Transform* Transform::find(std::string_view path) const {
    std::string_view head = path, rest;
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    for (Transform* c : children_) {
        if (c->gameObject().name() == head) {
            if (rest.empty()) return c;
            // Siblings may share a name, so when the rest of the path fails below one, the search
            // goes on with the next.
            if (Transform* t = c->find(rest)) return t;
        }
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace pr
