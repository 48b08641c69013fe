/*
 * Reads a template's root tag, layer and component types from its JSON by recursion. The innermost
 * template is read first, then each outer one replaces the tag or layer it states and appends its
 * components. With an inner tag "Player" and component X, an outer template that states only
 * component Y yields "Player" and X, Y.
 */
#include "placement/TemplateRoot.h"

#include <algorithm>

namespace wreckroom {

namespace {

TemplateRoot rootOf(engine::Runtime& runtime, const engine::Json& data, int depth) {
  TemplateRoot root;
  if (!data.is_object()) return root;
  if (auto inner = data.find("template"); inner != data.end() && inner->is_string()) {
    // The limit ends the recursion for templates that refer to themselves, directly or in a
    // circle.
    if (depth >= engine::SceneData::kMaxNesting) throw engine::EngineError("templates nest too deep");
    root = rootOf(runtime, runtime.templateNamed(inner->get<std::string>()).data(), depth + 1);
  }
  if (auto tag = data.find("tag"); tag != data.end() && tag->is_string()) root.tag = tag->get<std::string>();
  if (auto layer = data.find("layer"); layer != data.end() && layer->is_number_integer())
    root.layer = layer->get<int>();
  if (auto components = data.find("components"); components != data.end() && components->is_array())
    for (const engine::Json& c : *components)
      if (c.is_object() && c.contains("type") && c["type"].is_string()) root.componentTypes.push_back(c["type"]);
  return root;
}

}  // namespace

bool TemplateRoot::hasComponent(const std::string& type) const {
  return std::find(componentTypes.begin(), componentTypes.end(), type) != componentTypes.end();
}

TemplateRoot templateRoot(engine::Runtime& runtime, const engine::Template& t) { return rootOf(runtime, t.data(), 0); }

}  // namespace wreckroom
