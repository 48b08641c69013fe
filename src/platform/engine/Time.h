#pragma once
#include <cstdint>

namespace engine {

// Game time stops while paused; real time always runs. Inside physics-step calls the frame time
// reads as the physics step. Nothing here fails.
class Time {
 public:
  float time() const { return m_time; }
  float realtime() const { return m_realtime; }
  float deltaTime() const { return m_inPhysicsStep ? m_fixedDeltaTime : m_deltaTime; }
  float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
  float fixedDeltaTime() const { return m_fixedDeltaTime; }
  void setFixedDeltaTime(float dt) { m_fixedDeltaTime = dt; }
  std::int64_t frameCount() const { return m_frameCount; }
  bool paused() const { return m_paused; }
  void setPaused(bool p) { m_paused = p; }

 private:
  friend class Runtime;
  float m_time = 0, m_realtime = 0, m_deltaTime = 0, m_unscaledDeltaTime = 0;
  float m_fixedDeltaTime = 0.02f;
  float m_physicsAccumulator = 0;
  std::int64_t m_frameCount = 0;
  bool m_paused = false;
  bool m_inPhysicsStep = false;
};

}  // namespace engine
