#pragma once
// UpdateSpriteScale: the preview of a championship track (picture, name and "Track n/m").

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The track preview, for the championship being played.
class UpdateSpriteScale : public pr::Component {
  public:
    pr::Ref<pr::Image> trackSprite;
    pr::Ref<pr::Text> trackName;
    pr::Ref<pr::Text> trackPositionInList;

    /// Shows the championship's first track.
    void ZNK_UpdateTrackSprite();
    /// Shows the championship's current track (the manager's currentTrackInTheList).
    void ZNK_UpdateNextTrackSprite();

  private:
    void show(int track);
};
