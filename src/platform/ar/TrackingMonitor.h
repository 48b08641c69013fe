#pragma once
// How well the phone's tracking holds up, judged once per camera frame from what a phone's
// tracking depends on: enough texture in view (feature points), enough light, and motion slow
// enough not to smear the picture. It starts initialising, tracks once it has seen a few good
// frames in a row, drops to rotation-only tracking on a bad frame and recovers after a few good
// ones again.
#include "platform/ar/ArTypes.h"

namespace ar {

struct TrackingStatus {
  ArSessionState state = ArSessionState::SessionInitializing;
  ArTrackingMode mode = ArTrackingMode::None;
  ArNotTrackingReason reason = ArNotTrackingReason::Initializing;
  bool positionTracked() const { return mode == ArTrackingMode::PositionAndRotation; }
};

struct TrackingInput {
  double frameTime = 0;  // seconds since the previous camera frame
  Pose cameraPose;       // the real sensor pose
  int visibleFeatures = 0;
  float lightLevel = 1;
};

class TrackingMonitor {
 public:
  // Faster than this (radians or metres a second) the picture smears.
  static constexpr float kMaxTurnRate = 2.5f;
  static constexpr float kMaxSpeed = 1.5f;
  static constexpr int kMinFeatures = 25;
  static constexpr float kMinLight = 0.25f;
  // Good frames in a row it takes to start or to recover.
  static constexpr int kFramesToTrack = 10;

  void reset();
  const TrackingStatus& update(const TrackingInput& input);
  const TrackingStatus& status() const { return m_status; }

 private:
  ArNotTrackingReason judge(const TrackingInput& input) const;

  TrackingStatus m_status;
  bool m_hasPrevious = false;
  Pose m_previous;
  bool m_everTracked = false;
  int m_goodFrames = 0;
};

}  // namespace ar
