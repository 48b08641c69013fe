#pragma once
// The AR session: tracking of the phone in the room. Its status follows what the phone does (too
// fast, too little texture in view, too dark) and is read by the game's monitors.
#include "platform/ar/ArTypes.h"
#include "platform/engine/Component.h"

namespace ar {

class ArSession : public engine::Component {
 public:
  // Forgets every trackable and restarts tracking from where the phone is; carried out at the
  // next AR update.
  void reset() { m_resetRequested = true; }

  ArSessionState state() const { return m_state; }
  ArTrackingMode currentTrackingMode() const { return m_mode; }
  ArNotTrackingReason notTrackingReason() const { return m_reason; }

 private:
  friend class ArSystem;
  bool m_resetRequested = false;
  ArSessionState m_state = ArSessionState::None;
  ArTrackingMode m_mode = ArTrackingMode::None;
  ArNotTrackingReason m_reason = ArNotTrackingReason::None;
};

}  // namespace ar
