#pragma once
// The championship's content: the definitions from data/championships.json and the championship manager
// object every scene the game starts in and every race scene holds (the main menu's championship pages
// are content/menu/championship_page.*).

#include <memory>
#include <string>

#include "championship/championship_inventory.h"
#include "platform/core/core.h"


namespace content {

/// The runtime's championship definitions (read on first use from the data folder; a file that cannot be
/// read is reported and gives no championships).
std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt);
/// Why the championship file could not be read (file: field: problem); empty when it was.
std::string championshipsProblem(pr::Runtime& rt);

/// Adds "championshipManager" with the definitions. The first one of a runtime is kept across scene
/// loads; a later one removes itself.
void addChampionshipManager(pr::Scene& scene);

}  // namespace content
