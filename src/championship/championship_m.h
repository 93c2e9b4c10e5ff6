#pragma once
// championshipM: the championship manager on the scene object "championshipManager". One per runtime,
// kept across scene loads from the first scene that holds it (a later one destroys its own object). It
// holds the definitions, the unlock state of every championship, the series being played (which
// championship, which track, the points so far) and loads the series' tracks.
//
// Sections of championship_m.cpp: instance and creation; unlock state; standings; loading a track.

#include <memory>
#include <string>
#include <vector>

#include "championship/championship_inventory.h"
#include "platform/core/core.h"
#include "vehicle/skid.h"

/// What the championship manager asks of the championship results board (on "Result_Championship").
class ChampionshipBoard : public pr::Component {
  public:
    /// Shows the standings: slots (0-based) in standings order and their accumulated points.
    virtual void ZNK_NextTrackOrRestartChampionship_Part2(const std::vector<int>& carName,
                                                          const std::vector<int>& carPoints) = 0;
    /// Loads the series' next track.
    virtual void ZNK_LoadNextChampionshipTrack() = 0;
    /// Starts the series over at its first track with no points.
    virtual void ZNK_RestartChampionship() = 0;
};

/// A standings record: a grid slot (0-based) and its accumulated points.
struct carPositionCompare {
    int car = 0;
    int total = 0;
    /// Orders by total: below 0 when this total is smaller, 0 when equal, above 0 when larger or when
    /// there is no other record.
    int CompareTo(const carPositionCompare* other) const {
        if (!other) return 1;
        return total < other->total ? -1 : total > other->total ? 1 : 0;
    }
};

/// A computer car's driver on the results boards: a name and a number.
struct ComputerDriver {
    std::string name;  ///< empty: not drawn yet
    int number = 0;
};

/// The championship manager (see the header comment).
class championshipM : public pr::Component, public GlobalSkidMarkOption {
  public:
    std::shared_ptr<const championshipInventory> champInventory;  ///< the definitions
    std::vector<bool> listChampionshipState;  ///< per championship: unlocked
    int currentSelectedChampionship = 0;      ///< the championship being played
    int currentTrackInTheList = 0;  ///< its current track; after the last standings, its track count
    std::vector<int> listScore;     ///< accumulated points per grid slot (index = slot − 1)
    bool b_InitSave = false;        ///< forget the stored unlock state at start-up
    bool b_GlobalSkidMark = true;   ///< the game-wide skid-mark switch the cars' effects read
    bool SeeInspector = false;
    /// The computer drivers' names of the series, per slot (drawn by the results board on first use, so
    /// a car keeps its driver from race to race); emptied when the series starts again.
    std::vector<ComputerDriver> driverNames;

    /// The skid-mark switch the cars' effects read.
    bool globalSkidMark() const override { return b_GlobalSkidMark; }

    /// The live championship manager of this runtime, or null.
    static championshipM* instance(pr::Runtime& rt);

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

    /// Reads "chamionnshipState" into listChampionshipState (rebuilt from the definitions and stored when
    /// absent; entries it lacks take their definition's UnlockChampionship).
    void ZNK_Load_ChampionshipData();
    /// Stores listChampionshipState (and any stored entries beyond the definitions) under
    /// "chamionnshipState".
    void ZNK_Save_ChampionshipData();
    /// Stores "Unlocked" for every track scene of championship `newChampionatUnlock`, when the
    /// definitions ask for it.
    void ZNK_UnlockTrackInArcadeAndTimeTrialMode(int newChampionatUnlock);
    /// Adds a race's points to the standings (rows in finishing order: slot index and race points) and
    /// hands the standings to the board on "Result_Championship".
    void ZNK_CalculateResult(const std::vector<int>& listCarPosition, const std::vector<int>& listPoints);
    /// Starts the series over: no points, first track, and loads it.
    void ZNK_Init_Championship();
    /// Loads the series' current track.
    void ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
    /// The timed load of the current track (see championship_m.cpp).
    pr::Routine AsynchronousLoad();

    /// What the main menu does when it opens: the series starts again from its first track, no points.
    void ResetChampionshipRun();

    /// The number of championships.
    int championshipCount() const;
    /// Championship i, or null.
    const _Championship* championship(int i) const;
    /// The championship being played, or null.
    const _Championship* current() const { return championship(currentSelectedChampionship); }
    /// True when championship i exists and is unlocked.
    bool IsUnlocked(int i) const;
    /// The AI difficulty of the current track (0 when the series has no such track).
    int CurrentTrackDifficulty() const;
    /// The scene of the current track ("" when the series has no such track).
    std::string CurrentTrackScene() const;

  private:
    void returnToChampionshipPage(const std::string& why);
    std::vector<bool> storedExtra_;  ///< stored entries beyond the definitions: kept, not used
};
