#pragma once
// Inside the render module: the runtime's lists of what there is to draw. Components add themselves when
// they become enabled on an active object and leave when they stop being so, so the renderer never scans
// every component of the scene.

#include <algorithm>
#include <vector>

#include "platform/core/core.h"

namespace pr {

class Camera;
class DirectionalLight;
class MeshRenderer;
class ParticleEffect;

/// Everything the renderer draws, in the order it became enabled.
struct RenderWorld {
    std::vector<Camera*> cameras;
    std::vector<DirectionalLight*> lights;
    std::vector<MeshRenderer*> meshes;
    std::vector<ParticleEffect*> effects;
    /// Mesh renderers that exist, enabled or not: `meshes` keeps room for all of them, so switching
    /// pooled ones on (skid marks) never grows the list.
    size_t meshRenderers = 0;

    template <class T>
    static void add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    template <class T>
    static void remove(std::vector<T*>& list, T* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end()) list.erase(it);
    }
    /// Removal that may reorder the rest (for lists whose order does not matter).
    template <class T>
    static void removeUnordered(std::vector<T*>& list, T* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        *it = list.back();
        list.pop_back();
    }
};

/// The runtime's render lists, created on first use.
RenderWorld& renderWorld(Runtime& rt);

}  // namespace pr
