#pragma once
// What a template's data says about the root object it makes, read without building it: the
// level catalogue and the plane check look at a template before anything of it exists.
#include <string>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/engine/SceneData.h"

namespace wreckroom {

struct TemplateRoot {
  std::string tag = "Untagged";
  int layer = 0;
  std::vector<std::string> componentTypes;  // registered type names, in order

  bool hasComponent(const std::string& type) const;
};

// An instance of another template starts from that template's root and overrides its tag and
// layer and adds components. Throws engine::EngineError when an inner template cannot be read.
TemplateRoot templateRoot(engine::Runtime& runtime, const engine::Template& t);

}  // namespace wreckroom
