/*
 * The name entry and the best-times display share one component and meet only in the stored board
 * text. While the entry is open, onFrame turns key and pad input into calls to the wheel and name
 * methods, the name is edited directly in txt_PlayerName's text, and Validate appends it with the
 * stored score to the active scene's board. UpdateLeaderboard parses that text for the menu's
 * track, sorts its own copy and builds the columns. InitPlayerScore has to run first, because
 * onFrame ignores input until the entry is open.
 */
#include "race/leaderboard_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/main_menu.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace {

constexpr const char* kLineStart = "<color=#FFFFFFFF>";
constexpr const char* kLineEnd = "\n</color>";
// An axis push counts when it crosses this value, so the stick must come back below it before it
// can turn the wheel the same way again.
constexpr float kWheelTurnThreshold = 0.5f;

}  // namespace

void LeaderboardSystem::onStart() {
    if (!eventSystem)
        if (pr::GameObject* o = runtime().find("EventSystem")) {
            eventSystem = o->getComponent<pr::EventSystem>();
            standaloneInputModule = o->getComponent<pr::StandaloneInputModule>();
        }
    if (!eventSystem) runtime().log().write("Info : An EventSystem is needed");
    // A name cannot hold ",": the board's fields are separated by it.
    std::erase_if(arrChara, [](const std::string& c) { return c.find(',') != std::string::npos; });
    // Runs after the filter above because erasing entries changes the wheel size. With 38 entries
    // a StartChara of 40 begins at 2 and -1 begins at 37; an empty wheel gives 0 and avoids a
    // modulo by zero.
    cmpt = StartChara < 0 ? std::max(wheelSize() - 1, 0) : (wheelSize() > 0 ? StartChara % wheelSize() : 0);
    drawWheel();
    const std::string last = pr::prefsOf(runtime()).getString(keys::LastTimeTrialPlayer);
    if (txt_PlayerName) txt_PlayerName->text = last.empty() ? "-" : last;
}

void LeaderboardSystem::onFrame() {
    if (!b_EntryOpen || !txt_PlayerName || !txt_PlayerName->gameObject().activeInHierarchy()) return;
    pr::Runtime& rt = runtime();
    const pr::Input& in = pr::inputOf(rt);
    // Left / right: the arrow keys (a tap within one frame counts), else the horizontal axis (A / D,
    // sticks, d-pads), one turn per push.
    const float h = in.getAxisRaw("Horizontal");
    if (in.getKeyDown(pr::KeyCode::RightArrow))
        Display_Next_Letter();
    else if (in.getKeyDown(pr::KeyCode::LeftArrow))
        Display_Last_Letter();
    else if (h >= kWheelTurnThreshold && lastHorizontal_ < kWheelTurnThreshold)
        Display_Next_Letter();
    else if (h <= -kWheelTurnThreshold && lastHorizontal_ > -kWheelTurnThreshold)
        Display_Last_Letter();
    // Stored even when an arrow key turned the wheel: if the axis moves with that key, the same
    // press does not turn it again on the next frame.
    lastHorizontal_ = h;
    // The keyboard's Enter and Space press the selected add button through the event system.
    if (padActionDown(rt, BindingAction::Validate)) AddLetter();
    if (in.getKeyDown(pr::KeyCode::Backspace) || padActionDown(rt, BindingAction::Back)) SupprLetter();
    if (in.getKeyDown(pr::KeyCode::Tab) || padActionDown(rt, BindingAction::Pause)) {
        Validate();
        // Closed before onSave runs, so a further press cannot append the run a second time.
        b_EntryOpen = false;
        if (onSave) onSave();
    }
}

void LeaderboardSystem::InitPlayerScore() {
    const int ms = PlayerScore();
    if (txt_Leaderboard_Score) txt_Leaderboard_Score->text = F_TimerMs(ms);
    b_EntryOpen = true;
    if (scoreStamp) scoreStamp->AP_LogoAnimation();
    // Starts from the current axis value, so a stick already held when the page opens does not
    // turn the wheel until it is released and pushed again.
    lastHorizontal_ = pr::inputOf(runtime()).getAxisRaw("Horizontal");
}

void LeaderboardSystem::drawWheel() {
    const int n = wheelSize();
    if (n == 0) return;
    // With three entries and cmpt at 2 the texts show entries 2, 0, 1 and then repeat, so a wheel
    // shorter than txt_Center still fills it.
    for (size_t i = 0; i < txt_Center.size(); ++i)
        if (pr::Text* t = txt_Center[i].get()) t->text = arrChara[size_t((int(i) + cmpt) % n)];
}

void LeaderboardSystem::Display_Next_Letter() {
    if (wheelSize() == 0) return;
    cmpt = (cmpt + 1) % wheelSize();
    drawWheel();
}

void LeaderboardSystem::Display_Last_Letter() {
    if (wheelSize() == 0) return;
    cmpt = cmpt - 1;
    if (cmpt < 0) cmpt = wheelSize() - 1;
    drawWheel();
}

std::string LeaderboardSystem::letterUnderCursor() const {
    const int n = wheelSize();
    if (n == 0) return "";
    // The second modulo keeps the index in range for a negative OffsetLetter: with n = 10, cmpt =
    // 0 and an offset of -3 the steps give -3, 7 and 7.
    return arrChara[size_t(((cmpt + OffsetLetter) % n + n) % n)];
}

void LeaderboardSystem::AddLetter() {
    if (!txt_PlayerName || wheelSize() == 0) return;
    std::string& name = txt_PlayerName->text;
    if (int(name.size()) >= MaxLetter) return;
    if (name == "-") name.clear();
    const std::string letter = letterUnderCursor();
    name += letter.empty() ? " " : letter;
}

void LeaderboardSystem::SupprLetter() {
    if (!txt_PlayerName) return;
    std::string& name = txt_PlayerName->text;
    if (name.size() < 2)
        name = "-";
    else
        name.pop_back();
}

std::string LeaderboardSystem::PlayerName() const { return txt_PlayerName ? txt_PlayerName->text : std::string(); }

int LeaderboardSystem::PlayerScore() const { return pr::prefsOf(runtime()).getInt(keys::CurrentScore); }

void LeaderboardSystem::Validate() {
    pr::Runtime& rt = runtime();
    pr::Prefs& prefs = pr::prefsOf(rt);
    const pr::Scene* scene = rt.activeScene();
    // Without an active scene there is no board key, and the last player's name is not stored
    // either.
    if (!scene) return;
    const std::string key = keys::trackLead(scene->name());
    const std::string name = PlayerName();
    // The whole board is one string, so saving reads it, appends and writes it back; entries stay
    // in the order they were added.
    prefs.setString(key, prefs.getString(key) + leaderboardEntryText(name, PlayerScore()));
    prefs.setString(keys::LastTimeTrialPlayer, name);
}

void LeaderboardSystem::UpdateLeaderboard() {
    pr::Runtime& rt = runtime();
    pr::GameObject* tableObject = rt.find("ScrollMenu_Manager");
    const MainMenu* table = tableObject ? tableObject->getComponent<MainMenu>() : nullptr;
    if (!table || table->trackCount() == 0) return;
    // The check for zero tracks above has to come first: it keeps the upper bound from becoming
    // -1, below the lower one, which std::clamp does not allow.
    const size_t c = size_t(std::clamp(table->CurrentScene, 0, table->trackCount() - 1));
    const std::string key = keys::trackLead(table->SceneName[c]);
    LeaderboardRead board = parseLeaderboard(pr::prefsOf(rt).getString(key));
    if (board.skipped > 0)
        rt.log().write("LeaderboardSystem: " + key + " holds " + std::to_string(board.skipped) +
                       " damaged entries; they are not shown");
    sortFastestFirst(board.entries);

    if (txt_OnLeaderboard_LCD_Name) txt_OnLeaderboard_LCD_Name->text = c < table->TableName.size() ? table->TableName[c] : "";
    std::string position, name, score, loop;
    // A negative MaxScoreDisplay is raised to 0 before the conversion, since -1 as a size_t would
    // be a huge limit.
    const size_t rows = std::min(board.entries.size(), size_t(std::max(MaxScoreDisplay, 0)));
    auto line = [](std::string& column, const std::string& value) { column += kLineStart + value + kLineEnd; };
    for (size_t r = 0; r < rows; ++r) {
        const PlayerScoreCompare& e = board.entries[r];
        line(position, std::to_string(r + 1));
        line(name, e.name);
        // The score is stored as text; if it does not start with a number, ms stays 0 and the row
        // shows 00:00:000.
        int ms = 0;
        (void)std::sscanf(e.score.c_str(), "%d", &ms);
        line(score, F_TimerMs(ms));
        line(loop, e._loop);
    }
    // Written even when there are no rows, which clears the lines of the track shown before.
    if (txt_OnLeaderboard_Position) txt_OnLeaderboard_Position->text = position;
    if (txt_OnLeaderboard_Name) txt_OnLeaderboard_Name->text = name;
    if (txt_OnLeaderboard_Score) txt_OnLeaderboard_Score->text = score;
    if (txt_OnLeaderboard_Loop) txt_OnLeaderboard_Loop->text = loop;
}

std::string LeaderboardSystem::F_Timer(float t) {
    // Whole milliseconds first (a float second count such as 83.456 lies a hair below its millisecond).
    double ms = std::floor(double(t) * 1000.0 + 1e-3);
    // The negated comparison also catches NaN, which must not reach the integer conversion below.
    if (!(ms > 0.0)) ms = 0.0;
    return F_TimerMs((long long)ms);
}

std::string LeaderboardSystem::F_TimerMs(long long ms) {
    if (ms < 0) ms = 0;
    char buf[48];
    // Minutes do not roll over into hours: 3725040 ms gives 62:05:040.
    std::snprintf(buf, sizeof buf, "%02lld:%02d:%03d", ms / 60000, int((ms / 1000) % 60), int(ms % 1000));
    return buf;
}
