#pragma once
// v2_Championship: the championship selection screen of the main menu. A window of three slots over the
// championship list, with scroll arrows, a padlock on locked championships and a confirmation panel.

#include <array>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

class championshipM;

/// The selection screen (see the header comment). Per-slot arrays hold the three slots left to right.
class v2_Championship : public pr::Component {
  public:
    static constexpr int kSlots = 3;
    template <class T>
    using PerSlot = std::array<pr::Ref<T>, kSlots>;

    PerSlot<pr::GameObject> slot_01;  ///< the slot objects (buttons)
    PerSlot<pr::GameObject> Lock_01;  ///< lock graphics (scene decoration)
    PerSlot<pr::Image> listIcon;      ///< the championship's icon in each slot
    PerSlot<pr::Text> _Text;          ///< championship name
    PerSlot<pr::Text> listTextTrackNumberInTheChamp;  ///< "n Track(s)"
    PerSlot<pr::GameObject> listPadlock;              ///< shown over a locked championship
    PerSlot<pr::Text> listTextLockHow;                ///< on the padlock: what opens the championship
    PerSlot<pr::GameObject> objSelector;              ///< selection highlight
    pr::Ref<pr::GameObject> lastChampionship, nextChampionship;  ///< scroll arrows (left, right)
    /// Selected when the left (01) or right (02) arrow is hidden.
    pr::Ref<pr::GameObject> newSelectedObject_01, newSelectedObject_02;
    pr::Ref<pr::GameObject> Grp_YesNo_Start, btn_Validate;  ///< the confirmation panel and its button
    pr::Ref<pr::AudioSource> audioSource;                   ///< plays the two sounds below
    /// Says why a choice was refused ("This championship is locked. Win the … to open it."); hidden
    /// again on the next scroll, choice or opening of the page.
    pr::Ref<pr::Text> txtRefusal;
    std::shared_ptr<pr::AudioClip> audioClick, audioWrong;  ///< allowed and refused choice
    std::string onlyOneTrack = "Track", moreThanOneTrack = "Tracks";
    int currentSelectedChampionship = 0;  ///< last chosen championship
    int lastSelectedChampionship = 0;     ///< the slot to select again when coming back
    int currentstartValue = 0;            ///< the championship in the first slot
    pr::Ref<pr::EventSystem> eventSystem; ///< when empty, the one on "EventSystem"

    /// Each time the page opens: the window around the manager's championship (see Opening).
    void onEnable() override;

    /// Scrolls the window one championship to the right, when there are more.
    void NextChamp();
    /// Scrolls the window one championship to the left, when it does not start at the first.
    void LastChamp();
    /// Chooses the championship in slot `slotValue` (0 to 2): opens the confirmation panel when it is
    /// unlocked; otherwise plays the refusal sound and says in txtRefusal what opens it.
    void SelectANewChampionship(int slotValue);
    /// Remembers the slot to select when coming back.
    void ZNK_RememberChampionship(int value) { lastSelectedChampionship = value; }
    /// Selects the remembered slot.
    void ZNK_SelectLastChampionship();
    /// Loads the chosen championship's first track.
    void ZNK_LoadFirstChampionshipTrack();

    /// Shows the window's three slots and the arrows (also after each scroll).
    void fillWindow();

  private:
    championshipM* manager() const;
    /// What opens championship i (empty when nothing the player does opens it).
    std::string lockHint(int i) const;
    void hideRefusal();
    void fillSlots();
    void select(pr::GameObject* o);
    void play(const std::shared_ptr<pr::AudioClip>& clip);
};
