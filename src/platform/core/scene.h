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

    /// Cuts a scene's building into steps: called from a builder (or from a step), queues `step` to run
    /// after the work already queued. A background load runs one step per frame, so heavy work (mesh
    /// generation, collision meshes) never makes one long frame; an immediate load runs them all at
    /// once. Steps run in the order they were added; a step may add further steps.
    void addLoadStep(std::function<void(Scene&)> step);
    /// Steps queued and not yet run.
    size_t pendingLoadSteps() const { return steps_.size() - nextStep_; }

private:
    friend class Runtime;
    /// Runs the next queued step; false when none was left.
    bool runNextLoadStep();

    Runtime& runtime_;
    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::function<void(Scene&)>> steps_;
    size_t nextStep_ = 0;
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

/// A background scene load. The builder runs at the end of the frame it was asked in, then one queued step
/// (Scene::addLoadStep) per frame, at the end of the frame. Progress grows from 0 towards 0.9 as the
/// steps run (steps done / steps known, scaled to 0.9; a step that adds steps lowers the next figure's
/// growth but never the figure itself), is exactly 0.9 once everything is built and while the scene waits
/// for its activation, and 1 once it has replaced the current scene (then isDone).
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
    bool built_ = false;  // the builder and every step have run
    size_t stepsDone_ = 0;
    std::unique_ptr<Scene> scene_;
};

}  // namespace pr
