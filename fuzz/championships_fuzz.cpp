// Championship files: any text is read as championship definitions or refused with a DataError, and
// the lists of an accepted championship agree in length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "championship/championship_inventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const championshipInventory inv =
            parseChampionshipInventory(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
        for (const _Championship& c : inv.listOfChampionship)
            if (c.scenesName.empty() || c.TracksName.size() != c.scenesName.size() ||
                c.AI_Difficulty.size() != c.scenesName.size() || c.scenesSprite.size() != c.scenesName.size())
                std::abort();
    } catch (const pr::DataError&) {
    }
    return 0;
}
