#include "scenery/AutoScale.h"

#include "platform/ar/ArSessionOrigin.h"
#include "platform/engine/Runtime.h"

namespace wreckroom {

void AutoScale::start() {
  m_SessionOrigin = runtime().findObjectOfType<ar::ArSessionOrigin>();
  originalScale = transform().localScale();
  if (m_SessionOrigin) rescale();
}

void AutoScale::rescale() {
  lastScaleFactor = m_SessionOrigin->scale();
  transform().setLocalScale(originalScale * lastScaleFactor);
}

void AutoScale::update() {
  if (!m_SessionOrigin) {
    log().write("No m_SessionOrigin");
    return;
  }
  // Only a change of the origin's scale matters, so its scale is compared rather than watching
  // every change of its transform.
  if (m_SessionOrigin->scale() != lastScaleFactor) rescale();
}

}  // namespace wreckroom
