#pragma once
// Pictures by name for Image::sprite: the game registers pixels (generated or read), the window's drawer
// turns each into a texture once and again whenever its version changes. One store per runtime
// (spritesOf); nothing here needs a window.

#include <cstdint>
#include <functional>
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
    /// Registers (or replaces) a picture that `draw` makes the first time it is found: pictures no page
    /// shows yet cost nothing at start. A drawing whose pixel count does not match its size is dropped
    /// (the name is then unknown).
    void setDrawn(std::string name, int width, int height, std::function<std::vector<uint8_t>()> draw);
    /// The picture with this name (drawn now if it is still to be drawn), or null.
    const SpritePicture* find(std::string_view name) const;
    /// True when a picture has this name (drawn yet or not).
    bool has(std::string_view name) const { return pictures_.count(std::string(name)) > 0; }
    size_t size() const { return pictures_.size(); }

  private:
    struct Entry {
        SpritePicture picture;
        std::function<std::vector<uint8_t>()> draw;  // set while the picture is still to be drawn
    };
    // Mutable: a lookup draws a picture registered with setDrawn, which callers see as already there.
    mutable std::unordered_map<std::string, Entry> pictures_;
    uint64_t nextVersion_ = 1;
};

/// The runtime's picture store (created on first use).
Sprites& spritesOf(Runtime& rt);

}  // namespace pr
