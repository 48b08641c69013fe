// The media types as scene and asset data: every registered field, and the readers of the
// records they hold.
#include <functional>
#include <string>
#include <type_traits>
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
  // Move the text in, since `what` is a by-value copy that belongs to this call.
  explicit Record(std::string what) : m_what(std::move(what)) {}

  // Wraps the member pointer in a reader and hands it to `read`, so plain members and custom
  // readers end up in one list under the same rules for required and unknown names.
  template <class F>
  Record& field(std::string name, F T::*member, bool required = false) {
    return read(
        std::move(name), [member](const Json& j, T& out, LoadContext* ctx) { engine::readField(j, out.*member, ctx); },
        required);
  }
  // For a field whose JSON form differs from its member's type. The reader gets the whole record,
  // not one member, and like `field` this returns the record itself so that calls chain.
  Record& read(std::string name, std::function<void(const Json&, T&, LoadContext*)> reader, bool required = false) {
    m_fields.push_back({std::move(name), std::move(reader), required});
    return *this;
  }
  // Runs after every field is read; throws on a record that does not hold together.
  Record& check(std::function<void(const T&)> check) {
    // There is one check per record: a second call would replace the first.
    m_check = std::move(check);
    return *this;
  }

  // Fills `out` in place. A field that is absent and not required keeps the value `out` already
  // had, so the defaults in the structs are the defaults of the data. When a reader throws, the
  // fields read before it stay written.
  void operator()(const Json& j, T& out, LoadContext* ctx) const {
    if (!j.is_object()) engine::throwFieldError(j, m_what.c_str());
    // Required names are looked up before any reader runs, so a record that lacks one leaves `out`
    // untouched. A key holding only a time ends with: needs "value", followed by the JSON itself.
    for (const Field& f : m_fields)
      if (f.required && !j.contains(f.name))
        throw engine::EngineError(m_what + " needs \"" + f.name + "\": " + j.dump());
    // Walks the names of the JSON object, not the registered list, which is how an unknown name is
    // noticed. Readers therefore run in the object's order, and none may rely on another field
    // having been read already.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Field* f = nullptr;
      for (const Field& candidate : m_fields)
        if (candidate.name == it.key()) f = &candidate;
      if (!f) throw engine::EngineError(m_what + " has no field \"" + it.key() + "\"");
      // Puts the field's name in front of whatever went wrong inside it. Records nested in records
      // add a name at each level, so the message reads as a path from the outside in. Other
      // exceptions derived from std::exception also leave here as EngineError.
      try {
        f->reader(*it, out, ctx);
      } catch (const std::exception& e) {
        throw engine::EngineError(it.key() + ": " + e.what());
      }
    }
    // Runs outside the try block, so no field name is put in front of its message; a check has to
    // name the field itself, as the one for tracks does with "keys: ".
    if (m_check) m_check(out);
  }

 private:
  struct Field {
    std::string name;
    std::function<void(const Json&, T&, LoadContext*)> reader;
    bool required;
  };
  // Begins the messages about wrong, missing and unknown fields, so it is worded as a noun with
  // its article: a burst {…} has no field "size".
  std::string m_what;
  std::vector<Field> m_fields;
  std::function<void(const T&)> m_check;
};

// A number stands for the same value on every axis.
void readVec3OrNumber(const Json& j, engine::Vec3& out, LoadContext* ctx) {
  // The number 2 gives {2, 2, 2}, which lets a uniform scale be written as one value. Anything
  // else goes to the engine's own reader for vectors, which also reports what it cannot read.
  if (j.is_number()) {
    const auto v = j.get<float>();
    out = {v, v, v};
  } else {
    engine::readField(j, out, ctx);
  }
}

// The records of media data, each with its fields.
template <class T>
Record<T> recordOf();

// Uses `read` for the value, because `field` would go straight to the vector reader and lose the
// short form with a single number.
template <>
Record<media::Keyframe> recordOf() {  // {"time": seconds, "value": [x, y, z] or a number}
  return Record<media::Keyframe>("a key {\"time\", \"value\"}")
      .field("time", &media::Keyframe::time, true)
      .read(
          "value", [](const Json& v, media::Keyframe& k, LoadContext* c) { readVec3OrNumber(v, k.value, c); }, true);
}

template <>
Record<media::PropertyTrack> recordOf() {  // {"path": "Child/Grandchild", "property", "keys"}
  return Record<media::PropertyTrack>("a track {\"path\", \"property\", \"keys\"}")
      .field("path", &media::PropertyTrack::path)
      .field("property", &media::PropertyTrack::property, true)
      .field("keys", &media::PropertyTrack::keys, true)
      .check([](const media::PropertyTrack& t) {
        // Starts at the second key, so a track with no key or one key passes. Equal times are
        // refused as well: 0, 1, 1 fails at i = 2 because 1 <= 1. Code that uses the keys can
        // count on a positive gap between neighbours.
        for (std::size_t i = 1; i < t.keys.size(); ++i)
          if (t.keys[i].time <= t.keys[i - 1].time) throw engine::EngineError("keys: times must rise");
      });
}

template <>
Record<media::AnimationEvent> recordOf() {  // {"time": seconds, "method": name, "argument": value}
  return Record<media::AnimationEvent>("an event {\"time\", \"method\", \"argument\"}")
      .field("time", &media::AnimationEvent::time)
      .field("method", &media::AnimationEvent::method, true)
      .field("argument", &media::AnimationEvent::argument);
}

template <>
Record<media::AnimationClip> recordOf() {  // {"name", "length", "loop", "tracks", "events"}
  return Record<media::AnimationClip>("a clip {\"name\", \"length\", …}")
      .field("name", &media::AnimationClip::name, true)
      .field("length", &media::AnimationClip::length)
      .field("loop", &media::AnimationClip::loop)
      .field("tracks", &media::AnimationClip::tracks)
      .field("events", &media::AnimationClip::events)
      .check([](const media::AnimationClip& c) {
        // A length of 0 passes, and so does an absent one that keeps its default. The name can be
        // used in the message because checks run after every field is read.
        if (c.length < 0) throw engine::EngineError("clip '" + c.name + "': a length below 0");
      });
}

template <>
Record<media::AnimatorParameter> recordOf() {  // {"name", "type", "default": bool or number}
  return Record<media::AnimatorParameter>("a parameter {\"name\", \"type\", \"default\"}")
      .field("name", &media::AnimatorParameter::name, true)
      .field("type", &media::AnimatorParameter::type)
      .read("default", [](const Json& v, media::AnimatorParameter& p, LoadContext* c) {
        // Parameters of all types share one numeric default, so true becomes 1 and false 0. The
        // reader does not look at the parameter's type, which may not have been read yet at this
        // point.
        if (v.is_boolean())
          p.defaultValue = v.get<bool>() ? 1.0f : 0.0f;
        else
          engine::readField(v, p.defaultValue, c);
      });
}

template <>
Record<media::AnimatorCondition> recordOf() {  // {"parameter", "mode", "threshold"}
  return Record<media::AnimatorCondition>("a condition {\"parameter\", \"mode\", \"threshold\"}")
      .field("parameter", &media::AnimatorCondition::parameter, true)
      .field("mode", &media::AnimatorCondition::mode)
      .field("threshold", &media::AnimatorCondition::threshold);
}

template <>
Record<media::AnimatorTransition> recordOf() {  // {"from" (absent: any state), "to", "conditions", "exitTime"}
  return Record<media::AnimatorTransition>("a transition {\"from\", \"to\", …}")
      .field("from", &media::AnimatorTransition::from)
      .field("to", &media::AnimatorTransition::to, true)
      .field("conditions", &media::AnimatorTransition::conditions)
      .field("exitTime", &media::AnimatorTransition::exitTime);
}

// Only the count is required. {"count": 20} keeps the time at 0 and so means 20 particles at the
// start of each cycle.
template <>
Record<media::ParticleBurst> recordOf() {  // {"time": seconds into the cycle, "count"}
  return Record<media::ParticleBurst>("a burst {\"time\", \"count\"}")
      .field("time", &media::ParticleBurst::time)
      .field("count", &media::ParticleBurst::count, true);
}

// True when T is exactly one of Ts; with an empty list the fold over || gives false.
template <class T, class... Ts>
constexpr bool isOneOf = (std::is_same_v<T, Ts> || ...);

// Selects the types served by the generic reader below. A new record needs both a `recordOf`
// specialization and an entry here: without the entry that reader does not apply to it, and
// without the specialization the build fails.
template <class T>
concept MediaRecord =
    isOneOf<T, media::Keyframe, media::PropertyTrack, media::AnimationEvent, media::AnimationClip,
            media::AnimatorParameter, media::AnimatorCondition, media::AnimatorTransition, media::ParticleBurst>;

}  // namespace

template <class T>
requires MediaRecord<T>
struct engine::FieldReader<T> {
  static void read(const Json& j, T& out, LoadContext* ctx) {
    // Built once per record type, on the first read, and shared by later reads. That works because
    // reading is const and keeps its state in `out`.
    static const Record<T> record = recordOf<T>();
    record(j, out, ctx);
  }
};

// null, a boolean, a number or a text.
template <>
struct engine::FieldReader<media::EventArgument> {
  // Each branch picks the alternative the variant will hold. Numbers are kept as double whether
  // written as 3 or 3.0, and arrays and objects are refused.
  static void read(const Json& j, media::EventArgument& out, LoadContext*) {
    if (j.is_null())
      out = std::monostate{};
    else if (j.is_boolean())
      out = j.get<bool>();
    else if (j.is_number())
      out = j.get<double>();
    else if (j.is_string())
      out = j.get<std::string>();
    else
      throwFieldError(j, "a boolean, a number or a text");
  }
};

// A number, or [min, max].
template <>
struct engine::FieldReader<media::Range> {
  static void read(const Json& j, media::Range& out, LoadContext*) {
    // A single number sets both ends, so `ParticleSystem::pick` adds a zero span and returns
    // exactly that number. For a pair, the size is tested before the elements are touched, and the
    // order after that: [1, 1] passes, [5, 1] is refused, so the span is not negative.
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

namespace media {

// The texts given here are the names used in scene and asset data, so changing one breaks existing
// data, while a C++ member can be renamed freely. This function has to stay below the FieldReader
// specializations, which must be declared before anything instantiates them.
void registerComponents() {
  auto& t = engine::types();
  t.enumeration<AnimatedProperty>({{"Position", AnimatedProperty::Position},
                                   {"Rotation", AnimatedProperty::Rotation},
                                   {"Scale", AnimatedProperty::Scale}});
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

  // The start ranges and the bursts take the forms read by the Range and ParticleBurst readers
  // above. `Clear` is not among the registered methods.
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
  // `clip` is bound as a bare member, so setting it this way does not go through `setClip` and
  // does not stop or rewind the player.
  t.component<VideoPlayer>("VideoPlayer")
      .field("clip", &VideoPlayer::clip)
      .field("isLooping", &VideoPlayer::isLooping)
      .method("Play", &VideoPlayer::Play)
      .method("Pause", &VideoPlayer::Pause)
      .method("Stop", &VideoPlayer::Stop);
}

}  // namespace media
