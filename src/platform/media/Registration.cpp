// The media types as scene and asset data: every registered field, and the readers of the
// records they hold.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Types.h"
#include "platform/media/Media.h"

namespace {

using engine::Json;
using engine::LoadContext;

// Reads a JSON object into a struct, field by field; unknown and missing required fields are
// errors, and a field's error names the field.
template <class T>
class Record {
 public:
  explicit Record(std::string what) : m_what(std::move(what)) {}

  template <class F>
  Record& field(std::string name, F T::*member, bool required = false) {
    return read(std::move(name), [member](const Json& j, T& out, LoadContext* ctx) { engine::readField(j, out.*member, ctx); },
                required);
  }
  Record& read(std::string name, std::function<void(const Json&, T&, LoadContext*)> reader, bool required = false) {
    m_fields.push_back({std::move(name), std::move(reader), required});
    return *this;
  }

  void operator()(const Json& j, T& out, LoadContext* ctx) const {
    if (!j.is_object()) engine::throwFieldError(j, m_what.c_str());
    for (const Field& f : m_fields)
      if (f.required && !j.contains(f.name)) throw engine::EngineError(m_what + " needs \"" + f.name + "\": " + j.dump());
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Field* f = nullptr;
      for (const Field& candidate : m_fields)
        if (candidate.name == it.key()) f = &candidate;
      if (!f) throw engine::EngineError(m_what + " has no field \"" + it.key() + "\"");
      try {
        f->reader(*it, out, ctx);
      } catch (const std::exception& e) {
        throw engine::EngineError(it.key() + ": " + e.what());
      }
    }
  }

 private:
  struct Field {
    std::string name;
    std::function<void(const Json&, T&, LoadContext*)> reader;
    bool required;
  };
  std::string m_what;
  std::vector<Field> m_fields;
};

// A number stands for the same value on every axis.
void readVec3OrNumber(const Json& j, engine::Vec3& out, LoadContext* ctx) {
  if (j.is_number()) {
    const auto v = j.get<float>();
    out = {v, v, v};
  } else {
    engine::readField(j, out, ctx);
  }
}

}  // namespace

template <>
struct engine::FieldReader<media::Keyframe> {
  // {"time": seconds, "value": [x, y, z] or a number}
  static void read(const Json& j, media::Keyframe& out, LoadContext* ctx) {
    static const auto record = Record<media::Keyframe>("a key {\"time\", \"value\"}")
                                   .field("time", &media::Keyframe::time, true)
                                   .read("value", [](const Json& v, media::Keyframe& k, LoadContext* c) {
                                     readVec3OrNumber(v, k.value, c);
                                   }, true);
    record(j, out, ctx);
  }
};

template <>
struct engine::FieldReader<media::PropertyTrack> {
  // {"path": "Child/Grandchild", "property": "Position" | "Rotation" | "Scale", "keys": [...]}
  static void read(const Json& j, media::PropertyTrack& out, LoadContext* ctx) {
    static const auto record = Record<media::PropertyTrack>("a track {\"path\", \"property\", \"keys\"}")
                                   .field("path", &media::PropertyTrack::path)
                                   .field("property", &media::PropertyTrack::property, true)
                                   .field("keys", &media::PropertyTrack::keys, true);
    record(j, out, ctx);
    for (std::size_t i = 1; i < out.keys.size(); ++i)
      if (out.keys[i].time <= out.keys[i - 1].time) throw EngineError("keys: times must rise: " + j.dump());
  }
};

template <>
struct engine::FieldReader<media::EventArgument> {
  static void read(const Json& j, media::EventArgument& out, LoadContext*) {
    if (j.is_null()) out = std::monostate{};
    else if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number()) out = j.get<double>();
    else if (j.is_string()) out = j.get<std::string>();
    else throwFieldError(j, "a boolean, a number or a text");
  }
};

template <>
struct engine::FieldReader<media::AnimationEvent> {
  // {"time": seconds, "method": name, "argument": value (optional)}
  static void read(const Json& j, media::AnimationEvent& out, LoadContext* ctx) {
    static const auto record = Record<media::AnimationEvent>("an event {\"time\", \"method\", \"argument\"}")
                                   .field("time", &media::AnimationEvent::time)
                                   .field("method", &media::AnimationEvent::method, true)
                                   .field("argument", &media::AnimationEvent::argument);
    record(j, out, ctx);
  }
};

template <>
struct engine::FieldReader<media::AnimationClip> {
  // {"name", "length", "loop", "tracks", "events"}
  static void read(const Json& j, media::AnimationClip& out, LoadContext* ctx) {
    static const auto record = Record<media::AnimationClip>("a clip {\"name\", \"length\", …}")
                                   .field("name", &media::AnimationClip::name, true)
                                   .field("length", &media::AnimationClip::length)
                                   .field("loop", &media::AnimationClip::loop)
                                   .field("tracks", &media::AnimationClip::tracks)
                                   .field("events", &media::AnimationClip::events);
    record(j, out, ctx);
    if (out.length < 0) throw EngineError("clip '" + out.name + "': a length below 0");
  }
};

template <>
struct engine::FieldReader<media::AnimatorParameter> {
  // {"name", "type": "Bool" | "Trigger" | "Float" | "Int", "default": bool or number}
  static void read(const Json& j, media::AnimatorParameter& out, LoadContext* ctx) {
    static const auto record =
        Record<media::AnimatorParameter>("a parameter {\"name\", \"type\", \"default\"}")
            .field("name", &media::AnimatorParameter::name, true)
            .field("type", &media::AnimatorParameter::type)
            .read("default", [](const Json& v, media::AnimatorParameter& p, LoadContext* c) {
              if (v.is_boolean()) p.defaultValue = v.get<bool>() ? 1.0f : 0.0f;
              else readField(v, p.defaultValue, c);
            });
    record(j, out, ctx);
  }
};

template <>
struct engine::FieldReader<media::AnimatorCondition> {
  // {"parameter", "mode": "If" | "IfNot" | "Greater" | "Less" | "Equals" | "NotEqual", "threshold"}
  static void read(const Json& j, media::AnimatorCondition& out, LoadContext* ctx) {
    static const auto record = Record<media::AnimatorCondition>("a condition {\"parameter\", \"mode\", \"threshold\"}")
                                   .field("parameter", &media::AnimatorCondition::parameter, true)
                                   .field("mode", &media::AnimatorCondition::mode)
                                   .field("threshold", &media::AnimatorCondition::threshold);
    record(j, out, ctx);
  }
};

template <>
struct engine::FieldReader<media::AnimatorTransition> {
  // {"from" (absent: any state), "to", "conditions", "exitTime"}
  static void read(const Json& j, media::AnimatorTransition& out, LoadContext* ctx) {
    static const auto record = Record<media::AnimatorTransition>("a transition {\"from\", \"to\", …}")
                                   .field("from", &media::AnimatorTransition::from)
                                   .field("to", &media::AnimatorTransition::to, true)
                                   .field("conditions", &media::AnimatorTransition::conditions)
                                   .field("exitTime", &media::AnimatorTransition::exitTime);
    record(j, out, ctx);
  }
};

template <>
struct engine::FieldReader<media::Range> {
  // A number, or [min, max].
  static void read(const Json& j, media::Range& out, LoadContext*) {
    if (j.is_number()) {
      out.min = out.max = j.get<float>();
    } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number() &&
               j[0].get<float>() <= j[1].get<float>()) {
      out = {j[0].get<float>(), j[1].get<float>()};
    } else {
      throwFieldError(j, "a number or [min, max]");
    }
  }
};

template <>
struct engine::FieldReader<media::ParticleBurst> {
  // {"time": seconds into the cycle, "count"}
  static void read(const Json& j, media::ParticleBurst& out, LoadContext* ctx) {
    static const auto record = Record<media::ParticleBurst>("a burst {\"time\", \"count\"}")
                                   .field("time", &media::ParticleBurst::time)
                                   .field("count", &media::ParticleBurst::count, true);
    record(j, out, ctx);
  }
};

namespace media {

void registerComponents() {
  auto& t = engine::types();
  t.enumeration<AnimatedProperty>(
      {{"Position", AnimatedProperty::Position}, {"Rotation", AnimatedProperty::Rotation}, {"Scale", AnimatedProperty::Scale}});
  t.enumeration<ParameterType>({{"Bool", ParameterType::Bool},
                                {"Trigger", ParameterType::Trigger},
                                {"Float", ParameterType::Float},
                                {"Int", ParameterType::Int}});
  t.enumeration<ConditionMode>({{"If", ConditionMode::If},
                                {"IfNot", ConditionMode::IfNot},
                                {"Greater", ConditionMode::Greater},
                                {"Less", ConditionMode::Less},
                                {"Equals", ConditionMode::Equals},
                                {"NotEqual", ConditionMode::NotEqual}});

  t.asset<AudioClip>("AudioClip").field("file", &AudioClip::file);
  t.component<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .method("Play", &AudioSource::Play)
      .method("Stop", &AudioSource::Stop);

  t.component<Animation>("Animation").field("clips", &Animation::clips);
  t.asset<AnimatorController>("AnimatorController")
      .field("parameters", &AnimatorController::parameters)
      .field("states", &AnimatorController::states)
      .field("transitions", &AnimatorController::transitions)
      .field("defaultState", &AnimatorController::defaultState);
  t.component<Animator>("Animator").field("controller", &Animator::controller);

  t.component<ParticleSystem>("ParticleSystem")
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("endSize", &ParticleSystem::endSize)
      .field("gravity", &ParticleSystem::gravity)
      .field("rateOverTime", &ParticleSystem::rateOverTime)
      .field("bursts", &ParticleSystem::bursts)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("direction", &ParticleSystem::direction)
      .field("coneAngle", &ParticleSystem::coneAngle)
      .field("seed", &ParticleSystem::seed)
      .method("Play", &ParticleSystem::Play)
      .method("Stop", &ParticleSystem::Stop)
      .method("Emit", &ParticleSystem::Emit);

  t.asset<VideoClip>("VideoClip")
      .field("length", &VideoClip::length)
      .field("frameRate", &VideoClip::frameRate)
      .field("frames", &VideoClip::frames);
  t.component<VideoPlayer>("VideoPlayer")
      .field("clip", &VideoPlayer::clip)
      .field("isLooping", &VideoPlayer::isLooping)
      .method("Play", &VideoPlayer::Play)
      .method("Pause", &VideoPlayer::Pause)
      .method("Stop", &VideoPlayer::Stop);
}

}  // namespace media
