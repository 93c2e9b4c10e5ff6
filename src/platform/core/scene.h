#pragma once
// Scenes, the scene list, and background loads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"

namespace pr {

class Runtime;

/// A set of scene objects that is loaded and unloaded together. Owns its objects.
class Scene {
public:
    Scene(Runtime& runtime, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// Index in the scene list, or −1 (the scene of objects kept across loads).
    int buildIndex() const { return buildIndex_; }
    Runtime& runtime() const { return runtime_; }
    /// False while the scene is being built or waits for activation: its components get no calls and
    /// lookups do not see it.
    bool isLive() const { return live_; }

    /// Creates an empty object (under `parent` when given, in the parent's scene).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    /// Objects in creation order (children included).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    /// Objects without a parent.
    std::vector<GameObject*> rootObjects() const;
    /// The first object with this name, also inactive ones; null when absent.
    GameObject* findAnyObject(std::string_view name) const;

private:
    friend class Runtime;

    Runtime& runtime_;
    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

/// A scene the program can load: its name and the function that builds its objects.
struct SceneEntry {
    std::string name;
    std::function<void(Scene&)> build;
};

/// The ordered list of loadable scenes; the position is the build index.
class SceneList {
public:
    /// Appends a scene; returns its build index.
    int add(std::string name, std::function<void(Scene&)> build);
    int count() const { return int(entries_.size()); }
    /// Build index of a name, or −1.
    int indexOf(std::string_view name) const;
    const SceneEntry& at(int buildIndex) const { return entries_[size_t(buildIndex)]; }
    const std::vector<SceneEntry>& entries() const { return entries_; }

private:
    std::vector<SceneEntry> entries_;
};

/// A background scene load. Progress is 0 while loading, exactly 0.9 while the loaded scene waits for
/// its activation, and 1 once it has replaced the current scene (then isDone).
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allowActivation_; }
    /// Releasing the activation makes the scene replace the current one at the end of the frame.
    void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class Runtime;
    std::string sceneName_;
    int buildIndex_ = -1;
    float progress_ = 0.0f;
    bool done_ = false;
    bool allowActivation_ = true;
    uint64_t requestFrame_ = 0;
    std::unique_ptr<Scene> scene_;
};

}  // namespace pr
