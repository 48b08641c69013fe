#pragma once
// Physics layers by number (0-31, the scene object's layer) and by name.
#include <string>
#include <string_view>

namespace physics {

inline constexpr int kLayerCount = 32;
// Layer masks select layers by bit: layer n is the bit 1 << n.
inline constexpr int kAllLayers = -1;

constexpr int layerBit(int layer) { return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u)); }
constexpr bool maskHasLayer(int mask, int layer) { return ((static_cast<unsigned>(mask) >> (layer & 31)) & 1u) != 0; }

// The layer with that name, or -1 when no layer has it.
int layerFromName(std::string_view name);
// The name of a layer; empty when it has none or the number is out of range.
const std::string& layerName(int layer);
// Names (or, with an empty name, unnames) a layer; throws engine::EngineError for numbers outside 0-31.
void setLayerName(int layer, std::string name);

}  // namespace physics
