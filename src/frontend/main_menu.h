#pragma once
// MainMenu: the track table behind the track page, on the scene object "ScrollMenu_Manager". Every list
// has one entry per track, indexed by track number; the menu scene fills them from the track files before
// the component is created. On creation it initialises the stored track data on the game's first start
// and repeats the designer unlocks at every start.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// One track's default leaderboard: a name and a time (milliseconds) per row.
struct _LeadName {
    std::vector<std::string> Names;
    std::vector<int> Score;
    std::vector<std::string> Minutes, Seconds, Milli;  ///< carried by the data; not read
};

/// The stored leaderboard text of a default board: per row name, score, an empty field and the total
/// (the score), each followed by "," — (A, 61000), (B, 62000) gives "A,61000,,61000,B,62000,,62000,".
std::string defaultLeaderboardText(const _LeadName& lead);

/// The track table (see the file comment).
class MainMenu : public pr::Component {
  public:
    std::vector<std::string> TableName;             ///< display name of each track
    std::vector<std::string> SceneName;             ///< scene name of each track (its stored keys use it)
    std::vector<bool> UnlockOrLock;                 ///< true: unlocked from the start
    std::vector<std::string> TableSpriteList;       ///< thumbnail picture of each track
    std::vector<std::string> TableBackgroundSpriteList;  ///< background picture of each track
    /// Runs before track c shows (the scene's builder draws its large background then, not at start).
    std::function<void(int)> prepareTrack;
    std::vector<pr::Vec2> TableVector2SpriteList;   ///< x and y scale of the background picture
    std::vector<_LeadName> LeadName;                ///< default leaderboard of each track
    int CurrentScene = 0;                           ///< the track shown
    pr::Ref<pr::GameObject> ButtonLock;             ///< the lock indicator over a locked track
    pr::Ref<pr::GameObject> S_LastScene, S_CurrentScene, S_NextScene;  ///< thumbnails (with an Image)
    pr::Ref<pr::GameObject> S_CurrentBackground;    ///< the background picture (with an Image)
    pr::Ref<pr::Text> TextTableName;                ///< the track name display
    // Carried for the scene author; not read by the game.
    std::vector<bool> ShowLeaderboard;
    bool ShowParts = false, ShowPlayerPrefsInfos = false;
    int CheckModification = 0;

    /// First start, current track, designer unlocks, lock indicator and the shown track's pictures.
    void onCreate() override;

    /// Number of tracks (SceneName entries).
    int trackCount() const { return int(SceneName.size()); }
    /// True when track i's stored lock value is "Unlocked".
    bool isUnlocked(int i) const;
    /// Shows the lock indicator and the current track's name, background and thumbnails.
    void ShowTrack(int c);
    /// An authoring error in the lists (their lengths differ, a board's names and scores differ), or "".
    std::string tableProblem() const;
};

/// The Image on a scene object, or null.
pr::Image* imageOf(const pr::Ref<pr::GameObject>& object);
