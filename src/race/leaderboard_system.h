#pragma once
// LeaderboardSystem: the time-trial name entry and the track leaderboards.
//
// PLACEHOLDER: only the part the race's finish uses so far, showing the run's time on the name-entry
// page. The letter wheel, confirming a name and the stored boards come with the leaderboard issue.

#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The time-trial name entry (placeholder, see the file comment).
class LeaderboardSystem : public pr::Component {
  public:
    pr::Ref<pr::Text> txt_Leaderboard_Score;  ///< the run's time on the name-entry page

    /// txt_Leaderboard_Score shows the stored "CurrentScore" (milliseconds) in the leaderboard format.
    void InitPlayerScore();
    /// t seconds as "mm:ss:fff" (two-digit minutes, seconds, three-digit milliseconds): 83.456 → 01:23:456.
    static std::string F_Timer(float t);
};
