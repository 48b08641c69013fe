/*
 * Maintains a single point-cloud object, created on the first update and again on a later one if
 * it has been removed, and replaces its points on each update.
 */
#include "platform/ar/ArPointCloud.h"

#include <string>

#include "platform/engine/Runtime.h"

namespace ar {

std::vector<ArPointCloud*> ArPointCloudManager::trackables() const {
  if (ArPointCloud* c = m_cloud.getOrNull()) return {c};
  return {};
}

void ArPointCloudManager::update(engine::SceneObject& origin, TrackableId id, const std::vector<ArFeature>& features) {
  if (!m_cloud) {
    engine::SceneObject& o = pointCloudPrefab ? runtime().instantiate(*pointCloudPrefab.value, &origin)
                                              : runtime().createObject("", &origin);
    o.setName("ArPointCloud " + std::to_string(id));
    ArPointCloud* cloud = o.getComponent<ArPointCloud>();
    if (!cloud) cloud = &o.addComponent<ArPointCloud>();
    // The id is set only on creation; later updates do not change it on an existing cloud.
    cloud->m_id = id;
    m_cloud = cloud;
  }
  ArPointCloud& cloud = *m_cloud;
  // The three lists are parallel, with index i describing one feature in each, so they are cleared
  // and refilled together.
  cloud.m_positions.clear();
  cloud.m_identifiers.clear();
  cloud.m_confidence.clear();
  for (const ArFeature& f : features) {
    cloud.m_positions.push_back(f.sessionPosition);
    cloud.m_identifiers.push_back(f.id);
    cloud.m_confidence.push_back(f.confidence);
  }
}

void ArPointCloudManager::removeAll() {
  if (ArPointCloud* c = m_cloud.getOrNull()) c->object().destroy();
  m_cloud = nullptr;
}

}  // namespace ar
