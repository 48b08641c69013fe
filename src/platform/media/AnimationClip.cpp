/*
 * Moves a clip's clock forward, calls the component methods its events name, then poses the
 * owner's object and its descendants from the clip's tracks. A playback must be started before it
 * is advanced for a new clip. Events run before the pose is written, so an event that starts
 * another clip keeps the old one from posing anything that frame. Track values are offsets from a
 * rest pose remembered per object.
 */
#include "platform/media/AnimationClip.h"

#include <algorithm>
#include <typeindex>

#include "platform/engine/Runtime.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Types.h"

namespace media {

namespace {

engine::Json toJson(const EventArgument& a) {
  return std::visit(
      [](const auto& v) -> engine::Json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return nullptr;
        else
          return v;
      },
      a);
}

// An empty path gives the root itself. For "Arm/Hand" the first live child named "Arm" is taken,
// then its "Hand"; a second "Arm" is not tried when the first has no such child, and the result is
// null.
engine::SceneObject* descendant(engine::SceneObject& root, std::string_view path) {
  engine::SceneObject* at = &root;
  while (at && !path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    engine::SceneObject* next = nullptr;
    for (engine::SceneObject* c : at->children())
      if (c->isAlive() && c->name() == name) {
        next = c;
        break;
      }
    at = next;
  }
  return at;
}

// Calls `method` on the first component of `o` whose registered type has it.
void callEvent(engine::SceneObject& o, const AnimationEvent& e) {
  engine::Runtime& rt = o.runtime();
  for (const auto& owned : o.components()) {
    engine::Component& c = *owned;
    if (!c.isAlive()) continue;
    const engine::TypeInfo* info = engine::types().find(std::type_index(typeid(c)));
    if (!info) continue;
    auto m = info->methods.find(e.method);
    if (m == info->methods.end()) continue;
    rt.guarded("Animation event '" + e.method + "' on '" + o.name() + "'",
               [&] { m->second(info->componentSelf(c), toJson(e.argument), rt); });
    return;
  }
  rt.log().write("Animation event '" + e.method + "' on '" + o.name() + "': no component has that method");
}

}  // namespace

engine::Vec3 PropertyTrack::valueAt(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Keys must be in ascending time order. The two checks above leave t strictly inside the range,
  // so both neighbours exist, and b.time > t keeps the divisor above zero even with duplicate
  // times. Keys at 0 and 2 with t = 0.5 give f = 0.25.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float f = (t - a.time) / (b.time - a.time);
  return a.value + (b.value - a.value) * f;
}

void ClipPlayback::start() {
  // Lets an advance that is still running notice a restart, even of the same clip.
  ++m_generation;
  m_time = 0;
  m_cycleTime = 0;
  m_ended = false;
  m_fresh = true;
}

float ClipPlayback::normalizedTime(const AnimationClip& clip) const {
  if (clip.length <= 0) return 1;
  const float n = m_time / clip.length;
  return clip.loop ? n : std::min(n, 1.0f);
}

bool ClipPlayback::advance(const AnimationClip& clip, float dt, engine::Component& owner) {
  if (m_ended) return false;
  const bool loops = clip.loop && clip.length > 0;
  const std::uint64_t generation = m_generation;
  float remaining = std::max(dt, 0.0f);
  m_time += remaining;
  // A loop shorter than a frame fires each of its cycles' events; bounded so that nothing spins.
  for (int cycle = 0; cycle < 1000; ++cycle) {
    // The interval leaves out its start, so -1 lets events at time 0 fire in a new cycle. In a
    // loop of length 1, going from 0.9 by 0.3 covers (0.9, 1], then (-1, 0.2].
    const float after = m_fresh ? -1.0f : m_cycleTime;
    m_fresh = false;
    const float end = m_cycleTime + remaining;
    const float upTo = std::min(end, std::max(clip.length, 0.0f));
    fireEvents(clip, after, upTo, owner);
    // The clock now belongs to the new start and must not be overwritten below.
    if (m_generation != generation) return false;  // an event started another clip
    if (end < clip.length) {
      m_cycleTime = end;
      break;
    }
    if (!loops) {
      m_cycleTime = upTo;
      m_ended = true;
      break;
    }
    remaining = end - clip.length;
    m_cycleTime = 0;
    m_fresh = true;
  }
  applyTracks(clip, m_cycleTime, owner);
  return m_ended;
}

void ClipPlayback::fireEvents(const AnimationClip& clip, float after, float upTo, engine::Component& owner) {
  std::vector<const AnimationEvent*> due;
  for (const AnimationEvent& e : clip.events)
    if (e.time > after && e.time <= upTo) due.push_back(&e);
  // Stable, so events of equal time fire in list order.
  std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->time < b->time; });
  for (const AnimationEvent* e : due)
    if (owner.isAlive()) callEvent(owner.object(), *e);
}

ClipPlayback::RestPose& ClipPlayback::restPoseOf(engine::SceneObject& o) {
  for (RestPose& r : m_rest)
    if (r.object.getOrNull() == &o) return r;
  // The pose is taken when an object is first animated and outlives start(), so offsets do not
  // pile up: rest x 5 with key 2 gives 7 on every frame. Entries of vanished objects are dropped
  // only here, before one is added.
  std::erase_if(m_rest, [](const RestPose& r) { return !r.object; });
  const engine::Transform& t = o.transform();
  return m_rest.emplace_back(RestPose{&o, t.localPosition(), t.localScale(), t.localRotation()});
}

void ClipPlayback::applyTracks(const AnimationClip& clip, float at, engine::Component& owner) {
  for (const PropertyTrack& track : clip.tracks) {
    engine::SceneObject* target = descendant(owner.object(), track.path);
    if (!target) continue;
    const RestPose& rest = restPoseOf(*target);
    engine::Transform& t = target->transform();
    const engine::Vec3 v = track.valueAt(at);
    switch (track.property) {
      case AnimatedProperty::Position:
        t.setLocalPosition(rest.position + v);
        break;
      case AnimatedProperty::Rotation:
        t.setLocalRotation(rest.rotation * engine::Quat::euler(v));
        break;
      case AnimatedProperty::Scale:
        t.setLocalScale(engine::scale(rest.scale, v));
        break;
    }
  }
}

}  // namespace media
