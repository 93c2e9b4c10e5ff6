#pragma once
// Pictures by name for Image::sprite: the game registers pixels (generated or read), the window's drawer
// turns each into a texture once and again whenever its version changes. One store per runtime
// (spritesOf); nothing here needs a window.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"

namespace pr {

/// An 8-bit RGBA picture, rows from the top.
struct SpritePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  ///< width × height × 4
    /// Bumped by Sprites::set; a drawer redraws its texture when it changes.
    uint64_t version = 0;
    /// For the drawer: its texture of this picture and the version it was made from.
    mutable std::shared_ptr<void> drawerCache;
    mutable uint64_t drawerVersion = 0;
};

/// The runtime's pictures by name.
class Sprites {
  public:
    /// Registers (or replaces) a picture; a picture whose pixel count does not match its size is refused
    /// (false) and the old one kept.
    bool set(std::string name, int width, int height, std::vector<uint8_t> rgba);
    /// The picture with this name, or null.
    const SpritePicture* find(std::string_view name) const;
    /// True when a picture has this name.
    bool has(std::string_view name) const { return find(name) != nullptr; }
    size_t size() const { return pictures_.size(); }

  private:
    std::unordered_map<std::string, SpritePicture> pictures_;
    uint64_t nextVersion_ = 1;
};

/// The runtime's picture store (created on first use).
Sprites& spritesOf(Runtime& rt);

}  // namespace pr
