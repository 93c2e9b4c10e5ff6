#pragma once
// The race objects of a track scene: the race manager with its countdown and difficulty table, the lap
// counter on the start line, the pause broadcaster, the event system, the race pages, the race cameras,
// the split-screen divider and the touch-control canvas with its pause button. The track builder makes
// the track (geometry, route, markers, the start-line trigger "StartLine_lapCounter"); addRaceObjects
// adds the rest.
//
// Race pages of "Canvas_MainMenu" (the page number is the index in its list):
//   0 pause (resume, back to the menu)     5 in-race display (per player: position, lap, speed, nitro
//                                            gauge, track map, "Wrong way"; the clock)
//   6 Arcade results                       7 shown while the scene is set up
//   9 Time Trial results and name entry    10 finish page
//   12 Championship results and standings  13 championship: any key starts the next track
//   14 championship: the next track loads  15 online pause
// Pages 6 and 12 hold the results boards (content/results_pages.h). Pages 9 and 15 say what they are
// for and offer a way back; the name entry and the online race fill them in later. Other numbers show
// an empty page. Every race scene also holds a championship manager (kept from the first scene that
// has one).

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/difficulty_manager.h"
#include "content/car_templates.h"
#include "input/default_inputs_values.h"
#include "persistence/inventory.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// The data folder: $POCKETRACE_DATA_DIR when set, else the folder the game was built with.
std::filesystem::path dataFolder();

/// The designer data every race scene uses, read once per runtime from the data folder.
struct RaceData {
    std::unique_ptr<CarTemplates> templates;
    std::shared_ptr<const InventoryCar> inventoryCar;
    std::shared_ptr<const InventoryGlobalPrefs> globalPrefs;
    std::shared_ptr<const DefaultInputsValues> defaultInputs;  ///< null: the built-in bindings
    std::vector<_difficulties> difficulties;
    /// Why no car can be placed on the grid (the car file could not be read); empty when cars can.
    std::string carsProblem;
    /// Why the race's other data cannot be used (the car inventory or the difficulty file could not be
    /// read: file: field: problem); empty when it can. The window plays on with safe defaults; the
    /// command-line races refuse to start (setupProblem).
    std::string dataProblem;
    /// What a program says when no race can be held with this data; empty when one can.
    std::string setupProblem() const {
        if (!carsProblem.empty()) return "no cars for the race: " + carsProblem;
        if (!dataProblem.empty()) return "the race cannot be set up: " + dataProblem;
        return {};
    }
};

/// The runtime's race data (read on first use; a file that cannot be read is reported and its defaults
/// are used, an unreadable car list gives no cars).
RaceData& raceDataOf(pr::Runtime& rt);

/// What a track tells its race objects.
struct RaceSceneInfo {
    std::string trackName;  ///< shown while the scene is set up
    int lapNumber = 3;
};

/// Grid slots of every race.
inline constexpr int kRaceGridSlots = 8;

/// Adds the race objects to a track scene that already holds its track (see the file comment).
void addRaceObjects(pr::Scene& scene, const RaceSceneInfo& info);

/// Keeps a player's display panel in one corner of the part of the screen that player's camera shows
/// (so player 2's panel follows the split: top right of the right half, or below the middle line).
class HudFollowsView : public pr::Component {
public:
    pr::Ref<pr::GameObject> view;  ///< the player's camera object
    pr::Vec2 corner{0.0f, 1.0f};   ///< which corner of the visible view, in its fractions
    void onFrame() override;
};

/// Moves a display element down, out from under another (the pause button) where the two meet on the
/// screen, from the place it was given; it goes back there when they no longer meet (another split).
class HudKeepsClear : public pr::Component {
public:
    pr::Ref<pr::GameObject> other;  ///< the element to keep clear of
    float gap = 6.0f;               ///< room left between the two, in this element's units
    void onFrame() override;

private:
    bool placed_ = false;
    float baseY_ = 0.0f;
};

/// Shows a text's shade only while the text is not empty (the countdown between its figures).
class ShadeFollowsText : public pr::Component {
public:
    pr::Ref<pr::Text> txt;
    pr::Ref<pr::Image> shade;
    void onFrame() override;
};

/// Adds the coin wallet ("Justasec", kept across scene loads; a second one removes itself) with the
/// cars' prices. Every scene the game can start in holds one, so the first scene's wallet lives on.
void addWallet(pr::Scene& scene);

/// What the front end stores before it loads a race.
struct RaceChoices {
    std::string mode = "Arcade";          ///< "Arcade" or "TimeTrial"
    int players = 1;                      ///< 1 or 2 local players
    int difficulty = 1;                   ///< 0 Easy, 1 Medium, 2 Expert
    std::array<int, 2> playerCars{0, 0};  ///< each local player's car (index in the slot's list)
};

/// Stores the choices as the front end does: mode, player count, difficulty and one car per grid slot
/// (the local players' own choices; a random car from the slot's list for every computer slot, drawn
/// from the runtime's random source).
void storeRaceChoices(pr::Runtime& rt, const RaceChoices& choices);

}  // namespace content
