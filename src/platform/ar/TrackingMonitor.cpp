/*
 * Each update() has judge() name the frame's first trouble, then moves the status on from that
 * verdict and a count of good frames.
 */
#include "platform/ar/TrackingMonitor.h"

namespace ar {

void TrackingMonitor::reset() { *this = TrackingMonitor(); }

ArNotTrackingReason TrackingMonitor::judge(const TrackingInput& in) const {
  if (in.lightLevel < kMinLight) return ArNotTrackingReason::InsufficientLight;
  // Speeds need an earlier pose and a positive time step; the first frame skips this test.
  if (m_hasPrevious && in.frameTime > 0) {
    const float turn = engine::angleBetween(m_previous.rotation, in.cameraPose.rotation) * engine::kDegToRad;
    const float move = distance(m_previous.position, in.cameraPose.position);
    const auto dt = static_cast<float>(in.frameTime);
    // A turn of 0.1 radians in 1/30 s is 3 a second, above the limit of 2.5.
    if (turn / dt > kMaxTurnRate || move / dt > kMaxSpeed) return ArNotTrackingReason::ExcessiveMotion;
  }
  if (in.visibleFeatures < kMinFeatures) return ArNotTrackingReason::InsufficientFeatures;
  return ArNotTrackingReason::None;
}

const TrackingStatus& TrackingMonitor::update(const TrackingInput& in) {
  const ArNotTrackingReason trouble = judge(in);
  // Stored after judging, which needs the old pose, and on bad frames too, so motion is measured
  // from one frame to the next.
  m_previous = in.cameraPose;
  m_hasPrevious = true;
  if (trouble != ArNotTrackingReason::None) {
    m_goodFrames = 0;
    m_status.state = ArSessionState::SessionInitializing;
    m_status.reason = trouble;
    m_status.mode = m_everTracked ? ArTrackingMode::RotationOnly : ArTrackingMode::None;
    return m_status;
  }
  // While tracking, the count is not touched. After a bad frame, the tenth good one in a row
  // restores tracking, and until then the status keeps the last trouble as its reason.
  if (m_status.positionTracked() || ++m_goodFrames >= kFramesToTrack) {
    m_everTracked = true;
    m_status = {ArSessionState::SessionTracking, ArTrackingMode::PositionAndRotation, ArNotTrackingReason::None};
  } else if (!m_everTracked) {
    m_status.reason = ArNotTrackingReason::Initializing;
  }
  return m_status;
}

}  // namespace ar
