/*
 * Loads a shared asset on first request: makes an instance, fills it from its JSON file if there
 * is one, stores it and runs its hooks. Later requests for the name get the stored instance.
 */
#include "platform/engine/SharedAsset.h"

#include <filesystem>

#include "platform/engine/Runtime.h"
#include "platform/engine/SceneData.h"
#include "platform/engine/Types.h"

namespace engine {

SharedAsset& Assets::loadAny(const std::string& name, const std::type_info& type,
                             std::unique_ptr<SharedAsset> (*makeDefault)()) {
  // The type is not compared here; load() does that with its cast.
  if (auto it = m_assets.find(name); it != m_assets.end()) return *it->second;
  const TypeInfo* info = types().find(std::type_index(type));
  auto path = m_runtime.assetsDir() / "shared" / (name + ".json");
  // The registered factory comes first, and the caller's is used when the type has none.
  std::unique_ptr<SharedAsset> asset = info && info->createAsset ? info->createAsset() : makeDefault();
  if (std::filesystem::exists(path)) {
    // An unregistered type works only without a file, since setting fields needs its registration.
    if (!info) throw EngineError("shared asset type of '" + name + "' is not registered");
    const Json data = SceneData::readFile(path);
    if (!data.is_object()) throw EngineError(path.string() + ": a shared asset is a JSON object {\"type\", ...}");
    void* self = info->assetSelf(*asset);
    LoadContext ctx(m_runtime, path.string());  // fields may name other shared assets
    for (auto it = data.begin(); it != data.end(); ++it)
      if (it.key() != "type") info->setField(self, it.key(), it.value(), &ctx);
  }
  asset->m_name = name;
  // Stored before the hooks run, so a hook that loads the same name gets this instance.
  SharedAsset& stored = *m_assets.emplace(name, std::move(asset)).first->second;
  // A hook may load further assets: inserting into a std::map leaves `stored` valid.
  try {
    stored.afterLoad();
    stored.onCreated();
  } catch (...) {
    m_assets.erase(name);
    throw;
  }
  return stored;
}

}  // namespace engine
