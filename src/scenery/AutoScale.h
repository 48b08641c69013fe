#pragma once
// Keeps its object's size in the room when the AR scene is scaled: its local scale follows the
// session origin's scale (world units per real metre).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace ar {
class ArSessionOrigin;
}

namespace wreckroom {

class AutoScale : public engine::Component {
 public:
  engine::Ref<ar::ArSessionOrigin> m_SessionOrigin;  // found on the first frame
  float lastScaleFactor = 0;
  engine::Vec3 originalScale;  // its own local scale on the first frame

 protected:
  void start() override;
  void update() override;

 private:
  void rescale();
};

}  // namespace wreckroom
