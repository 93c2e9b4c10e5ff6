/*
 * Shows three consecutive championships of the manager's list and turns a press on a slot into the
 * championship to be played. Opening the page, scrolling and choosing all work from
 * currentstartValue: slot j stands for championship currentstartValue + j, and the slots are
 * redrawn whenever that start may have moved. A choice is written to the manager, which loads the
 * track once the confirmation panel is accepted. The manager is looked up on each use rather than
 * kept, so every path copes with there being none.
 */
#include "championship/v2_championship.h"

#include <algorithm>

#include "championship/championship_inventory.h"
#include "championship/championship_m.h"

namespace {

void setActive(const pr::Ref<pr::GameObject>& o, bool on) {
    if (pr::GameObject* g = o.get()) g->setActive(on);
}

}  // namespace

championshipM* v2_Championship::manager() const {
    return championshipM::instance(runtime());
}

// Moves the interface focus to `o`. The event system is searched for only while the reference is
// empty and is then kept; a null `o` leaves the focus where it was.
void v2_Championship::select(pr::GameObject* o) {
    if (!eventSystem)
        if (pr::GameObject* es = runtime().find("EventSystem")) eventSystem = es->getComponent<pr::EventSystem>();
    if (eventSystem && o) eventSystem->setSelectedGameObject(o);
}

std::string v2_Championship::lockHint(int i) const {
    championshipM* m = manager();
    return m && m->champInventory ? unlockHint(*m->champInventory, i) : std::string();
}

void v2_Championship::hideRefusal() {
    if (pr::Text* t = txtRefusal.get()) t->gameObject().setActive(false);
}

// Both sounds share one source, so the clip has to be swapped in before playing.
void v2_Championship::play(const std::shared_ptr<pr::AudioClip>& clip) {
    if (!audioSource || !clip) return;
    audioSource->clip = clip;
    audioSource->play();
}

void v2_Championship::onEnable() {
    championshipM* m = manager();
    if (!m) return;
    const int c = m->currentSelectedChampionship;
    int selected = 0;
    // Past the third championship the window ends on the selected one: championship 4 gives a
    // start of 2 (showing 2, 3, 4) and slot 2. Championship 1 gives a start of 0 and slot 1; a
    // negative index counts as 0.
    if (c > 2) {
        currentstartValue = c - 2;
        selected = 2;
    } else {
        currentstartValue = 0;
        selected = std::max(c, 0);
    }
    for (int j = 0; j < kSlots; ++j)
        setActive(objSelector[size_t(j)], j == selected);
    hideRefusal();
    fillSlots();
    // The arrows follow the same rule as after a scroll, so an arrow never shows where there is nothing
    // to scroll to; the selection stays on the championship's slot.
    const int count = m->championshipCount();
    setActive(lastChampionship, currentstartValue > 0);
    setActive(nextChampionship, currentstartValue + kSlots < count);
    // Keeps ZNK_SelectLastChampionship in step with the highlight even if nothing is chosen during
    // this visit.
    ZNK_RememberChampionship(selected);
    select(slot_01[size_t(selected)].get());
}

void v2_Championship::fillWindow() {
    championshipM* m = manager();
    const int count = m ? m->championshipCount() : 0;
    if (currentstartValue + kSlots < count) {
        setActive(nextChampionship, true);
    } else {
        setActive(nextChampionship, false);
        select(newSelectedObject_02.get());
    }
    if (currentstartValue != 0) {
        setActive(lastChampionship, true);
    } else {
        setActive(lastChampionship, false);
        select(newSelectedObject_01.get());
    }
    hideRefusal();
    fillSlots();
}

void v2_Championship::fillSlots() {
    championshipM* m = manager();
    for (int j = 0; j < kSlots; ++j) {
        const size_t s = size_t(j);
        const int i = currentstartValue + j;
        const _Championship* c = m ? m->championship(i) : nullptr;
        // Null past the end of the list, or without a manager; such a slot is hidden and its texts
        // emptied, so nothing stale remains from an earlier window.
        if (c) {
            setActive(slot_01[s], true);
            if (pr::Image* icon = listIcon[s].get()) {
                icon->transform().setLocalScale(
                    pr::Vec3(c->championshipIconSize.x, c->championshipIconSize.y, 1.0f));
                icon->sprite = c->championshipIconOn;
            }
            if (_Text[s]) _Text[s]->text = c->championshipName;
            const size_t t = c->TracksName.size();
            // Zero takes the singular word as well: "0 Track", "1 Track", "4 Tracks".
            if (listTextTrackNumberInTheChamp[s])
                listTextTrackNumberInTheChamp[s]->text =
                    std::to_string(t) + " " + (t <= 1 ? onlyOneTrack : moreThanOneTrack);
            setActive(listPadlock[s], !m->IsUnlocked(i));
            if (pr::Text* how = listTextLockHow[s].get()) {
                // Three short lines fit the padlock: "Win the", the name, "to open it".
                std::string hint = lockHint(i);
                // For "Win the City Cup to open it" the lead is 8 characters and the tail 11, so
                // the 8 characters between them, "City Cup", get the middle line. A hint of
                // another shape is shown unchanged.
                if (const std::string lead = "Win the ", tail = " to open it";
                    hint.starts_with(lead) && hint.ends_with(tail))
                    hint = "Win the\n" + hint.substr(lead.size(), hint.size() - lead.size() - tail.size()) +
                           "\nto open it";
                how->text = hint;
            }
        } else {
            setActive(slot_01[s], false);
            if (_Text[s]) _Text[s]->text.clear();
            if (listTextTrackNumberInTheChamp[s]) listTextTrackNumberInTheChamp[s]->text.clear();
            setActive(listPadlock[s], false);
            if (listTextLockHow[s]) listTextLockHow[s]->text.clear();
        }
    }
}

// With five championships the start stops at 2, where the last slot shows championship 4. The
// window is redrawn even when it could not move, which also clears a refusal message.
void v2_Championship::NextChamp() {
    championshipM* m = manager();
    if (m && currentstartValue + kSlots < m->championshipCount()) ++currentstartValue;
    fillWindow();
}

void v2_Championship::LastChamp() {
    if (currentstartValue >= 1) --currentstartValue;
    fillWindow();
}

// The slot is relative to the window: slot 1 with a start of 2 is championship 3. An out-of-range
// slot, an index past the list and a locked championship all end in the refusal below.
void v2_Championship::SelectANewChampionship(int slotValue) {
    championshipM* m = manager();
    const int i = currentstartValue + slotValue;
    if (m && slotValue >= 0 && slotValue < kSlots && m->IsUnlocked(i)) {
        // The manager's copy decides which series is loaded; the field of the same name here only
        // mirrors it.
        m->currentSelectedChampionship = i;
        currentSelectedChampionship = i;
        ZNK_RememberChampionship(slotValue);
        for (int j = 0; j < kSlots; ++j)
            setActive(objSelector[size_t(j)], j == slotValue);
        hideRefusal();
        setActive(Grp_YesNo_Start, true);
        select(btn_Validate.get());
        play(audioClick);
        runtime().log().write("Championship can be played");
        return;
    }
    runtime().log().write("Championship can't be played");
    play(audioWrong);
    // An empty slot has no championship to explain, so it gets the sound and the log line but no
    // message.
    if (pr::Text* t = txtRefusal.get(); t && m && m->championship(i)) {
        const std::string how = lockHint(i);
        t->text = "This championship is locked." + (how.empty() ? std::string() : " " + how + ".");
        t->gameObject().setActive(true);
    }
}

void v2_Championship::ZNK_SelectLastChampionship() {
    // ZNK_RememberChampionship stores its value unchecked, so it is clamped here before it indexes
    // the slots.
    const int s = std::clamp(lastSelectedChampionship, 0, kSlots - 1);
    select(slot_01[size_t(s)].get());
}

// Loads whichever track the manager's currentTrackInTheList points at, so it is the first one only
// while that index is 0.
void v2_Championship::ZNK_LoadFirstChampionshipTrack() {
    if (championshipM* m = manager()) m->ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
}
