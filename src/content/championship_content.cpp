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
    std::string problem;  // why the file could not be read
};

}  // namespace

std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt) {
    if (auto* d = rt.service<ChampionshipData>()) return d->inventory;
    auto d = std::make_shared<ChampionshipData>();
    const std::filesystem::path file = dataFolder() / kChampionshipsFile;
    try {
        d->inventory = std::make_shared<championshipInventory>(readChampionshipInventory(file));
    } catch (const pr::DataError& e) {
        rt.log().error(std::string(e.what()) + " (no championships)");
        d->problem = e.what();
        d->inventory = std::make_shared<championshipInventory>();
    }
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
