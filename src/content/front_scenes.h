#pragma once
// The boot screen (build index 0) and the "Menu" scene (build index 1).
//
// PLACEHOLDER: until the main menu is built, "Menu" is a plain page that lists the tracks and starts a
// race: it stores the choices the front end would store (mode, players, difficulty, cars) and loads the
// chosen track scene.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// Builds the boot screen: InitPage waits two seconds, then opens the menu.
void buildBootScene(pr::Scene& scene);

/// A track the placeholder menu offers.
/// The boot screen's loader: reads the game's data and makes its sounds one step per frame while the
/// boot screen waits, and shows how far it has come on a bar with the step's name.
class BootLoader : public pr::Component {
public:
    pr::Ref<pr::Image> bar;   ///< filled to the share of steps done
    pr::Ref<pr::Text> label;  ///< "Loading cars… 25 %", then "Ready"
    int done = 0;             ///< steps finished
    static constexpr int kSteps = 3;

    void onFrame() override;
};

struct MenuTrack {
    std::string displayName;
    std::string sceneName;
};

/// The placeholder menu's state: the choices it stores before a race. Writes 0 to "WeAreOnTrack" on
/// creation, as the main menu does.
class MenuPlaceholder : public pr::Component {
  public:
    std::vector<MenuTrack> tracks;
    std::string mode = "Arcade";
    int players = 1;
    int difficulty = 0;
    pr::Ref<pr::Text> modeLabel, playersLabel, difficultyLabel;  ///< the labels of the three buttons

    void onCreate() override;
    /// Arcade ↔ TimeTrial (a time trial has one player).
    void NextMode();
    /// 1 ↔ 2 players (Arcade only).
    void NextPlayers();
    /// Easy → Medium → Expert → Easy.
    void NextDifficulty();
    /// Stores the choices and loads the track scene.
    void StartRace(const std::string& sceneName);

  private:
    void refresh();
};

/// Builds the placeholder menu with one start button per track.
void buildMenuPlaceholder(pr::Scene& scene, const std::vector<MenuTrack>& tracks);

}  // namespace content
