#pragma once
// Sprites made in code, white with their shape in alpha (an image's colour tints them):
// "circle", "ring", "rounded" (a rectangle with round corners), "frame" (an outline, for boxes
// drawn around things), "star", and a padlock closed ("lock") and open ("lockOpen").
#include <memory>
#include <string>

#include "platform/render/Texture.h"

namespace ui {

// None when no sprite has that name. The same picture for the whole run.
std::shared_ptr<const render::Texture2D> builtInSprite(const std::string& name);

}  // namespace ui
