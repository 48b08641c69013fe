#pragma once
// A named stretch of animation: a length, optional tracks that move, turn or scale the animated
// object (or a child of it) relative to where it stood, and events that call a method of a
// component on the animated object at a time. Animation clips and the animator's states are both.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace engine {
class Component;
class SceneObject;
}  // namespace engine

namespace media {

struct Keyframe {
  float time = 0;  // seconds
  engine::Vec3 value;
};

enum class AnimatedProperty {
  Position,  // added to the rest position (local)
  Rotation,  // Euler angles in degrees, turned on top of the rest rotation (local)
  Scale,     // multiplies the rest scale (local)
};

struct PropertyTrack {
  std::string path{};  // child below the animated object, "A/B"; empty: the object itself
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<Keyframe> keys{};  // ascending times; held before the first and after the last
  engine::Vec3 valueAt(float time) const;
};

using EventArgument = std::variant<std::monostate, bool, double, std::string>;

struct AnimationEvent {
  float time = 0;        // seconds into the clip
  std::string method{};  // a registered method of a component on the animated object
  EventArgument argument{};
};

struct AnimationClip {
  std::string name{};
  float length = 0;  // seconds
  bool loop = false;
  std::vector<PropertyTrack> tracks{};
  std::vector<AnimationEvent> events{};
};

// The clock of one clip at a time on one component, with the rest pose of what its tracks move
// (kept across clips, so that replaying a clip does not add up offsets).
class ClipPlayback {
 public:
  void start();
  // Seconds since the start, counting loops.
  float time() const { return m_time; }
  // Time over length: a clip that does not loop stays at 1 once over; a loop goes on counting.
  float normalizedTime(const AnimationClip& clip) const;
  // Advances by `dt`: fires the events passed, applies the tracks. True when a clip that does not
  // loop reaches its end in this advance.
  bool advance(const AnimationClip& clip, float dt, engine::Component& owner);

 private:
  struct RestPose {
    engine::Ref<engine::SceneObject> object;
    engine::Vec3 position, scale;
    engine::Quat rotation;
  };
  void fireEvents(const AnimationClip& clip, float after, float upTo, engine::Component& owner);
  void applyTracks(const AnimationClip& clip, float at, engine::Component& owner);
  RestPose& restPoseOf(engine::SceneObject& o);

  float m_time = 0;
  float m_cycleTime = 0;  // within the current loop
  bool m_ended = false;
  bool m_fresh = true;             // events at time 0 are still due
  std::uint64_t m_generation = 0;  // counts starts, so that an event starting a clip ends the advance
  std::vector<RestPose> m_rest;
};

}  // namespace media
