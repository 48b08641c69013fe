#include "platform/physics/Layers.h"

#include <array>

#include "platform/engine/Error.h"

namespace physics {

namespace {

std::array<std::string, kLayerCount>& names() {
  static std::array<std::string, kLayerCount> table = [] {
    std::array<std::string, kLayerCount> t;
    t[0] = "Default";
    t[5] = "UI";
    t[11] = "Car";
    t[21] = "ARPlane";
    return t;
  }();
  return table;
}

}  // namespace

int layerFromName(std::string_view name) {
  if (name.empty()) return -1;
  const auto& table = names();
  for (int i = 0; i < kLayerCount; ++i)
    if (table[i] == name) return i;
  return -1;
}

const std::string& layerName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < kLayerCount ? names()[layer] : none;
}

void setLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) throw engine::EngineError("no physics layer " + std::to_string(layer));
  names()[layer] = std::move(name);
}

}  // namespace physics
