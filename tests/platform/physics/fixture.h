#pragma once
// Shared helpers of the physics tests: a runtime with physics and one live scene, object builders, and a
// component that records physics events.

#include <string>
#include <vector>

#include "platform/physics/physics.h"

namespace phystest {

/// Records every physics event its object receives.
class EventLog : public pr::Component {
  public:
    std::vector<std::string> lines;  // "enter:Other", "exit:Other", "contact:Other"
    std::vector<pr::Collision> contacts;
    void onTriggerEnter(pr::Collider& other) override {
        lines.push_back("enter:" + other.gameObject().name());
    }
    void onTriggerExit(pr::Collider& other) override { lines.push_back("exit:" + other.gameObject().name()); }
    void onContactBegin(const pr::Collision& c) override {
        lines.push_back("contact:" + c.gameObject->name());
        contacts.push_back(c);
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines)
            n += l == line;
        return n;
    }
};

/// A runtime with physics installed and an empty live scene "Test" (a second scene "Other" exists).
struct World {
    pr::Runtime rt;
    pr::PhysicsWorld* physics;

    World() : rt(makeList()) {
        physics = &pr::installPhysics(rt);
        rt.loadSceneNow(0);
    }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Test", nullptr);
        l.add("Other", nullptr);
        return l;
    }
    /// Runs n frames of one fixed step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            rt.frame(0.02);
    }

    pr::GameObject& object(const std::string& name, const pr::Vec3& pos = pr::Vec3(0.0f),
                           pr::Transform* parent = nullptr) {
        pr::GameObject& o = rt.createObject(name, parent);
        if (parent)
            o.transform().setLocalPosition(pos);
        else
            o.transform().setPosition(pos);
        return o;
    }
    /// A static box.
    pr::GameObject& staticBox(const std::string& name, const pr::Vec3& pos, const pr::Vec3& size) {
        pr::GameObject& o = object(name, pos);
        o.addComponent<pr::BoxCollider>().setSize(size);
        return o;
    }
    /// The ground: a 40 × 1 × 40 static box whose top face is at y = 0.
    pr::GameObject& ground() {
        return staticBox("Ground", pr::Vec3(0.0f, -0.5f, 0.0f), pr::Vec3(40.0f, 1.0f, 40.0f));
    }
    /// A dynamic box body.
    pr::GameObject& boxBody(const std::string& name, const pr::Vec3& pos,
                            const pr::Vec3& size = pr::Vec3(1.0f), float mass = 1.0f, bool gravity = true) {
        pr::GameObject& o = object(name, pos);
        o.addComponent<pr::BoxCollider>().setSize(size);
        auto& rb = o.addComponent<pr::RigidBody>();
        rb.setMass(mass);
        rb.setUseGravity(gravity);
        return o;
    }
    /// A dynamic sphere body.
    pr::GameObject& sphereBody(const std::string& name, const pr::Vec3& pos, float radius,
                               bool gravity = true) {
        pr::GameObject& o = object(name, pos);
        o.addComponent<pr::SphereCollider>().setRadius(radius);
        o.addComponent<pr::RigidBody>().setUseGravity(gravity);
        return o;
    }
};

inline pr::RigidBody& body(pr::GameObject& o) {
    return *o.getComponent<pr::RigidBody>();
}

}  // namespace phystest
