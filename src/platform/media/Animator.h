#pragma once
// Animation controllers: a controller (a shared asset) names parameters, states (clips) and the
// transitions between them; an animator on a scene object runs one controller in game time.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/SharedAsset.h"
#include "platform/media/AnimationClip.h"

namespace media {

enum class ParameterType { Bool, Trigger, Float, Int };

struct AnimatorParameter {
  std::string name{};
  ParameterType type = ParameterType::Bool;
  float defaultValue = 0;  // bools and triggers: 0 or 1
};

enum class ConditionMode {
  If,     // a bool is true, a trigger is set
  IfNot,  // a bool is false
  Greater,
  Less,
  Equals,  // ints
  NotEqual,
};

struct AnimatorCondition {
  std::string parameter{};
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from{};  // empty: from any state but `to`
  std::string to{};
  std::vector<AnimatorCondition> conditions{};  // all must hold; triggers they name are used up
  float exitTime = -1;                          // when ≥ 0: only once the state's normalized time has reached it
};

class AnimatorController : public engine::SharedAsset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state

  const AnimationClip* state(const std::string& name) const;
  const AnimatorParameter* parameter(const std::string& name) const;
  // Throws engine::EngineError naming the first fault: a name used twice, a transition or a
  // condition naming what does not exist, a condition that does not fit its parameter's type.
  void validate() const;

 protected:
  void afterLoad() override { validate(); }
};

class Animator : public engine::Component {
 public:
  AnimatorController* controller = nullptr;
  // Raised with the state's name when a state that does not loop has played its length.
  engine::Event<const std::string&> stateEnded;

  // A parameter that does not exist or has another type writes a warning and changes nothing.
  void SetBool(const std::string& name, bool value);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetFloat(const std::string& name, float value);
  void SetInteger(const std::string& name, int value);
  bool GetBool(const std::string& name) const;  // bools and triggers
  float GetFloat(const std::string& name) const;
  int GetInteger(const std::string& name) const;

  // Plays a state from its start; false (and a warning) when there is no state of that name. A
  // disabled animator takes the state and starts it when it is enabled again.
  bool Play(const std::string& stateName);
  // Empty without a controller.
  std::string currentState() const;
  // Time in the current state over its length; counts on through loops.
  float normalizedTime() const;

 protected:
  void update() override;

 private:
  // Takes up a controller set or changed since the last call: parameters at their defaults, in
  // the default state. Until then the getters read the controller's defaults.
  void bindController();
  bool bound() const { return controller && controller == m_bound; }
  float value(const std::string& name, std::initializer_list<ParameterType> types) const;
  void set(const std::string& name, std::initializer_list<ParameterType> types, float v);
  void warn(const std::string& what) const;
  bool holds(const AnimatorCondition& c) const;
  std::size_t indexOf(const AnimatorParameter& p) const;
  void enter(const std::string& state);
  const AnimationClip* current() const;

  const AnimatorController* m_bound = nullptr;
  std::vector<float> m_values;  // by parameter index
  std::string m_state;
  ClipPlayback m_playback;
};

}  // namespace media
