// The championship's content: the definitions and the manager object (the menu's championship pages
// are content/menu/championship_page.*).
#include "content/championship_content.h"

#include "championship/championship_m.h"
#include "content/race_scene.h"

namespace content {

// ---------------------------------------------------------------------------------------------------
// Definitions and manager

namespace {

struct ChampionshipData {
    std::shared_ptr<const championshipInventory> inventory;
};

}  // namespace

std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt) {
    if (auto* d = rt.service<ChampionshipData>()) return d->inventory;
    auto d = std::make_shared<ChampionshipData>();
    const std::filesystem::path file = dataFolder() / kChampionshipsFile;
    d->inventory = std::make_shared<championshipInventory>(loadChampionshipInventory(file, rt.log()));
    rt.setService<ChampionshipData>(d);
    return d->inventory;
}

void addChampionshipManager(pr::Scene& s) {
    auto& m = s.createObject("championshipManager").addComponent<championshipM>();
    m.champInventory = championshipsOf(s.runtime());
}

}  // namespace content
