// The championship's content: the definitions and the manager object (the menu's championship pages
// are content/menu/championship_page.*).
#include "content/championship_content.h"

#include "championship/championship_m.h"
#include "content/menu/track_pictures.h"
#include "content/race_scene.h"

namespace content {

// ---------------------------------------------------------------------------------------------------
// Definitions and manager

namespace {

struct ChampionshipData {
    std::shared_ptr<const championshipInventory> inventory;
    std::string problem;  // why the file could not be read
};

}  // namespace

std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt) {
    if (auto* d = rt.service<ChampionshipData>()) return d->inventory;
    auto d = std::make_shared<ChampionshipData>();
    const std::filesystem::path file = dataFolder() / kChampionshipsFile;
    std::shared_ptr<championshipInventory> inventory;
    try {
        inventory = std::make_shared<championshipInventory>(readChampionshipInventory(file));
    } catch (const pr::DataError& e) {
        rt.log().error(std::string(e.what()) + " (no championships)");
        d->problem = e.what();
        inventory = std::make_shared<championshipInventory>();
    }
    // A championship without icons of its own shows its cup, drawn in its own metal.
    for (size_t i = 0; i < inventory->listOfChampionship.size(); ++i) {
        _Championship& c = inventory->listOfChampionship[i];
        if (c.championshipIconOn.empty()) c.championshipIconOn = menu::cupName(int(i));
        if (c.championshipIconOff.empty()) c.championshipIconOff = menu::cupName(int(i));
        // Its tracks' previews: the menu's own pictures of them.
        c.scenesSprite.resize(c.scenesName.size());
        for (size_t t = 0; t < c.scenesName.size(); ++t)
            if (c.scenesSprite[t].empty()) c.scenesSprite[t] = "Track_" + c.scenesName[t] + "_Thumbnail";
    }
    menu::registerPromoPictures(rt, int(inventory->listOfChampionship.size()));
    d->inventory = inventory;
    rt.setService<ChampionshipData>(d);
    return d->inventory;
}

std::string championshipsProblem(pr::Runtime& rt) {
    championshipsOf(rt);
    return rt.service<ChampionshipData>()->problem;
}

void addChampionshipManager(pr::Scene& s) {
    auto& m = s.createObject("championshipManager").addComponent<championshipM>();
    m.champInventory = championshipsOf(s.runtime());
}

}  // namespace content
