#pragma once
// A scene object's place in the hierarchy: local position, rotation and scale relative to its parent,
// and the world values derived from them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pr {

class GameObject;

/// The transform every scene object has. World values are computed from the parent chain on demand.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // Local values (relative to the parent).
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    /// The local Euler angles in [0, 360); the values last set are read back as set.
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& degrees);
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);

    // World values.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(eulerToQuat(degrees)); }
    /// World scale, ignoring any shear a rotated parent with non-uniform scale would add.
    Vec3 lossyScale() const;
    /// Sets world position and rotation together.
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kVecForward; }
    Vec3 right() const { return rotation() * kVecRight; }
    Vec3 up() const { return rotation() * kVecUp; }

    /// A point in this transform's local space expressed in world space (position, rotation, scale).
    Vec3 transformPoint(const Vec3& local) const;
    /// A world point in this transform's local space.
    Vec3 inverseTransformPoint(const Vec3& world) const;
    /// A local direction in world space (rotation only).
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    /// A world direction in local space (rotation only).
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    /// A local vector in world space (rotation and scale).
    Vec3 transformVector(const Vec3& local) const;
    /// World matrix (parent chain of translate · rotate · scale).
    Mat4 localToWorldMatrix() const;

    /// Rotates by Euler angles, about the local axes (default) or the world axes.
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    /// Moves by a vector given in local axes (default) or world axes.
    void translate(const Vec3& delta, bool worldSpace = false);
    /// Turns so that forward points at `target` and up is as near `worldUp` as possible.
    void lookAt(const Vec3& target, const Vec3& worldUp = kVecUp);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents; keeps the world pose when worldPositionStays, otherwise keeps the local values.
    void setParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* child(int i) const { return children_[size_t(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    /// Room for `n` children, so that parenting up to that many later allocates nothing.
    void reserveChildren(size_t n) { children_.reserve(n); }
    /// The child with this name, or a path of names separated by '/'; null when absent.
    Transform* find(std::string_view path) const;
    /// The topmost ancestor (this when it has no parent).
    Transform* root();
    /// True when this is `other` or lies below it.
    bool isChildOf(const Transform& other) const;

    /// Rises whenever this transform's local values change; lets systems detect outside moves.
    uint64_t version() const { return version_; }

private:
    friend class Scene;
    friend class Runtime;
    void touched() { ++version_; }

    GameObject& owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{kQuatIdentity};
    Vec3 localScale_{1.0f};
    std::optional<Vec3> eulerHint_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t version_ = 0;
};

}  // namespace pr
