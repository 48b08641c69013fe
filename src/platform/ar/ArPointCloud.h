#pragma once
// Feature points: what the phone's tracking picks out of textured surfaces in view. One point
// cloud per session, on a scene object under the session origin; its points are in session
// space (metres) and change with every camera frame while the manager is enabled and tracking
// is good.
#include <cstdint>
#include <vector>

#include "platform/ar/ArTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Types.h"

namespace ar {

class ArPointCloud : public engine::Component {
 public:
  TrackableId trackableId() const { return m_id; }
  const std::vector<engine::Vec3>& positions() const { return m_positions; }
  // One per point: the same feature keeps its identifier from frame to frame.
  const std::vector<std::uint64_t>& identifiers() const { return m_identifiers; }
  // One per point, 0-1: nearer points are surer.
  const std::vector<float>& confidenceValues() const { return m_confidence; }

 private:
  friend class ArPointCloudManager;
  TrackableId m_id = 0;
  std::vector<engine::Vec3> m_positions;
  std::vector<std::uint64_t> m_identifiers;
  std::vector<float> m_confidence;
};

struct ArFeature {
  std::uint64_t id = 0;
  engine::Vec3 sessionPosition;
  float confidence = 1;
};

class ArPointCloudManager : public engine::Component {
 public:
  // Scene data: the template of the point cloud's object (none: a bare object).
  engine::TemplateRef pointCloudPrefab;

  // The tracked point clouds.
  std::vector<ArPointCloud*> trackables() const;

 private:
  friend class ArSystem;
  void update(engine::SceneObject& origin, TrackableId id, const std::vector<ArFeature>& features);
  void removeAll();

  engine::Ref<ArPointCloud> m_cloud;
};

}  // namespace ar
