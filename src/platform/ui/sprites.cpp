/*
 * Keeps pictures by name, either as ready pixels or as a drawing function that the first find()
 * runs. Both kinds of registration take their version from one counter, so replacing a name always
 * gives it a new version.
 */
#include "platform/ui/sprites.h"

namespace pr {

bool Sprites::set(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    Entry& e = pictures_[std::move(name)];
    // Drops a drawing still pending under this name; otherwise the next find() would overwrite
    // these pixels.
    e.draw = nullptr;
    SpritePicture& p = e.picture;
    p.width = width;
    p.height = height;
    p.rgba = std::move(rgba);
    p.version = nextVersion_++;
    return true;
}

void Sprites::setDrawn(std::string name, int width, int height, std::function<std::vector<uint8_t>()> draw) {
    if (width <= 0 || height <= 0 || !draw) return;
    Entry& e = pictures_[std::move(name)];
    e.picture.width = width;
    e.picture.height = height;
    e.picture.rgba.clear();
    e.picture.version = nextVersion_++;
    e.draw = std::move(draw);
}

const SpritePicture* Sprites::find(std::string_view name) const {
    // Heterogeneous lookup needs a transparent hash; pictures are few and looked up per drawn image.
    auto it = pictures_.find(std::string(name));
    if (it == pictures_.end()) return nullptr;
    Entry& e = it->second;
    if (e.draw) {
        const auto draw = std::move(e.draw);
        // Cleared before the call so that a drawing function which looks up its own name does not
        // start itself again.
        e.draw = nullptr;
        e.picture.rgba = draw();
        if (e.picture.rgba.size() != size_t(e.picture.width) * size_t(e.picture.height) * 4) {
            pictures_.erase(it);
            return nullptr;
        }
    }
    return &e.picture;
}

Sprites& spritesOf(Runtime& rt) {
    if (Sprites* s = rt.service<Sprites>()) return *s;
    auto s = std::make_shared<Sprites>();
    rt.setService(s);
    return *s;
}

}  // namespace pr
