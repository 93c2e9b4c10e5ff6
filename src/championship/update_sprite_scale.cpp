/*
 * Fills a track preview from the championship the manager currently holds; the public methods only
 * pick an index and leave the checks to show.
 */
#include "championship/update_sprite_scale.h"

#include "championship/championship_m.h"

void UpdateSpriteScale::ZNK_UpdateTrackSprite() {
    show(0);
}

void UpdateSpriteScale::ZNK_UpdateNextTrackSprite() {
    const championshipM* m = championshipM::instance(runtime());
    show(m ? m->currentTrackInTheList : 0);
}

void UpdateSpriteScale::show(int track) {
    const championshipM* m = championshipM::instance(runtime());
    const _Championship* c = m ? m->current() : nullptr;
    // With no championship or an index outside TracksName, the preview keeps its previous
    // contents.
    if (!c || track < 0 || track >= int(c->TracksName.size())) return;
    const size_t k = size_t(track);
    if (trackSprite && k < c->scenesSprite.size() && !c->scenesSprite[k].empty())
        trackSprite->sprite = c->scenesSprite[k];
    if (trackName) trackName->text = c->TracksName[k];
    // Index 0 of four tracks reads "Track 1/4".
    if (trackPositionInList)
        trackPositionInList->text =
            "Track " + std::to_string(track + 1) + "/" + std::to_string(c->TracksName.size());
}
