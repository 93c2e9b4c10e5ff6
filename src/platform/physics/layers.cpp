// The named layer table and its collision matrix.

#include "platform/physics/physics.h"

namespace pr {

namespace {
// PhysicsLayers::name returns a reference, so the answer for a layer out of range needs a string
// that outlives the call.
const std::string kNoName;
bool inRange(int layer) {
    return layer >= 0 && layer < PhysicsLayers::kCount;
}
}  // namespace

PhysicsLayers::PhysicsLayers() {
    names_[0] = "Default";
    matrix_.fill(kAllLayers);
}

const std::string& PhysicsLayers::name(int layer) const {
    return inRange(layer) ? names_[size_t(layer)] : kNoName;
}

void PhysicsLayers::setName(int layer, std::string name) {
    if (inRange(layer)) names_[size_t(layer)] = std::move(name);
}

int PhysicsLayers::indexOf(std::string_view name) const {
    // Unnamed layers hold empty names, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[size_t(i)] == name) return i;
    return -1;
}

uint32_t PhysicsLayers::mask(std::initializer_list<std::string_view> names) const {
    uint32_t m = 0;
    for (std::string_view n : names)
        m |= layerBit(indexOf(n));
    return m;
}

void PhysicsLayers::setIgnoreCollision(int a, int b, bool ignore) {
    // Returning early when the pair is already in the wanted state keeps revision_ from rising
    // without a change.
    if (!inRange(a) || !inRange(b) || ignoresCollision(a, b) == ignore) return;
    if (ignore) {
        // Both rows are changed so the matrix stays symmetric: ignoring 3 and 5 clears bit 5
        // (value 32) in row 3 and bit 3 (value 8) in row 5.
        matrix_[size_t(a)] &= ~layerBit(b);
        matrix_[size_t(b)] &= ~layerBit(a);
    } else {
        matrix_[size_t(a)] |= layerBit(b);
        matrix_[size_t(b)] |= layerBit(a);
    }
    ++revision_;
}

bool PhysicsLayers::ignoresCollision(int a, int b) const {
    if (!inRange(a) || !inRange(b)) return false;
    return (matrix_[size_t(a)] & layerBit(b)) == 0;
}

uint32_t PhysicsLayers::collisionMask(int layer) const {
    return inRange(layer) ? matrix_[size_t(layer)] : 0u;
}

}  // namespace pr
