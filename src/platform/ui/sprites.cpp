#include "platform/ui/sprites.h"

namespace pr {

bool Sprites::set(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    SpritePicture& p = pictures_[std::move(name)];
    p.width = width;
    p.height = height;
    p.rgba = std::move(rgba);
    p.version = nextVersion_++;
    return true;
}

const SpritePicture* Sprites::find(std::string_view name) const {
    // Heterogeneous lookup needs a transparent hash; pictures are few and looked up per drawn image.
    auto it = pictures_.find(std::string(name));
    return it == pictures_.end() ? nullptr : &it->second;
}

Sprites& spritesOf(Runtime& rt) {
    if (Sprites* s = rt.service<Sprites>()) return *s;
    auto s = std::make_shared<Sprites>();
    rt.setService(s);
    return *s;
}

}  // namespace pr
