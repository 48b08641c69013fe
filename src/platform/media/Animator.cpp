/*
 * Checks animator controllers and runs one of them per animator. The controller is shared and only
 * read here; what differs per animator is a list of floats parallel to the controller's
 * parameters, the name of the current state and a playback clock. The setters, Play() and update()
 * bind the controller first, which resets those values and enters the default state, while the
 * const getters never bind and answer from the controller until then. An update takes at most one
 * transition, then advances the clock of the state that is current and reports a state that ran
 * out.
 */
#include "platform/media/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/engine/Error.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace media {

namespace {

const char* parameterTypeName(ParameterType t) {
  switch (t) {
    case ParameterType::Bool:
      return "Bool";
    case ParameterType::Trigger:
      return "Trigger";
    case ParameterType::Float:
      return "Float";
    case ParameterType::Int:
      return "Int";
  }
  return "?";
}

// A trigger can only be tested for being set, as IfNot takes bools alone. Equality is limited to
// ints because holds() rounds both sides before comparing.
bool fits(ConditionMode mode, ParameterType type) {
  switch (mode) {
    case ConditionMode::If:
      return type == ParameterType::Bool || type == ParameterType::Trigger;
    case ConditionMode::IfNot:
      return type == ParameterType::Bool;
    case ConditionMode::Greater:
    case ConditionMode::Less:
      return type == ParameterType::Float || type == ParameterType::Int;
    case ConditionMode::Equals:
    case ConditionMode::NotEqual:
      return type == ParameterType::Int;
  }
  return false;
}

}  // namespace

// ---- controller ----

const AnimationClip* AnimatorController::state(const std::string& name) const {
  // The result points into the vector, so it holds only until the list of states is changed. In a
  // validated controller names are unique and the first match is the only one.
  for (const AnimationClip& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimatorParameter* AnimatorController::parameter(const std::string& name) const {
  for (const AnimatorParameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

void AnimatorController::validate() const {
  auto fail = [&](const std::string& what) {
    throw engine::EngineError("animator controller '" + assetName() + "': " + what);
  };
  std::set<std::string> names;
  for (const AnimationClip& s : states)
    if (!names.insert(s.name).second) fail("state '" + s.name + "' is named twice");
  // The set is emptied between the two passes, so a state and a parameter may share a name.
  names.clear();
  for (const AnimatorParameter& p : parameters)
    if (!names.insert(p.name).second) fail("parameter '" + p.name + "' is named twice");
  // An empty default passes: it stands for the first state, as bindController() and currentState()
  // read it.
  if (!defaultState.empty() && !state(defaultState)) fail("no default state '" + defaultState + "'");
  for (const AnimatorTransition& t : transitions) {
    const std::string which = "transition '" + (t.from.empty() ? "any" : t.from) + "' -> '" + t.to + "'";
    if (!t.from.empty() && !state(t.from)) fail(which + ": no state '" + t.from + "'");
    if (!state(t.to)) fail(which + ": no state '" + t.to + "'");
    for (const AnimatorCondition& c : t.conditions) {
      const AnimatorParameter* p = parameter(c.parameter);
      if (!p) fail(which + ": no parameter '" + c.parameter + "'");
      // fail() always throws, so `p` cannot be null here.
      if (!fits(c.mode, p->type))
        fail(which + ": the condition on '" + c.parameter + "' does not fit a " + parameterTypeName(p->type));
    }
  }
}

// ---- animator ----

void Animator::warn(const std::string& what) const { log().write("Animator on '" + object().name() + "': " + what); }

// Compares controllers by pointer, so repeated calls cost nothing and keep the values. Setting the
// controller to null and back to the same one also resumes where it was, since m_bound is left
// alone.
void Animator::bindController() {
  if (!controller || controller == m_bound) return;
  m_bound = controller;
  m_values.clear();
  for (const AnimatorParameter& p : controller->parameters) m_values.push_back(p.defaultValue);
  // With a controller that has no states the name stays empty, current() finds nothing and
  // update() returns early.
  m_state.clear();
  if (!controller->states.empty())
    enter(controller->defaultState.empty() ? controller->states.front().name : controller->defaultState);
}

// Silent, unlike set(): no controller, an unknown name or a type outside `types` reads as 0.
float Animator::value(const std::string& name, std::initializer_list<ParameterType> types) const {
  if (!controller) return 0;
  const auto& params = controller->parameters;
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name && std::find(types.begin(), types.end(), params[i].type) != types.end())
      return bound() ? m_values[i] : params[i].defaultValue;
  return 0;
}

void Animator::set(const std::string& name, std::initializer_list<ParameterType> types, float v) {
  if (!controller) {
    warn("no controller for parameter '" + name + "'");
    return;
  }
  // Must come before the write: m_values may still belong to another controller, and a later bind
  // would replace the new value with the default.
  bindController();
  const auto& params = controller->parameters;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].name != name) continue;
    if (std::find(types.begin(), types.end(), params[i].type) == types.end()) {
      warn("parameter '" + name + "' is a " + parameterTypeName(params[i].type));
      return;
    }
    m_values[i] = v;
    return;
  }
  warn("no parameter '" + name + "'");
}

void Animator::SetBool(const std::string& name, bool v) { set(name, {ParameterType::Bool}, v ? 1.0f : 0.0f); }
void Animator::SetTrigger(const std::string& name) { set(name, {ParameterType::Trigger}, 1); }
void Animator::ResetTrigger(const std::string& name) { set(name, {ParameterType::Trigger}, 0); }
void Animator::SetFloat(const std::string& name, float v) { set(name, {ParameterType::Float}, v); }
void Animator::SetInteger(const std::string& name, int v) { set(name, {ParameterType::Int}, static_cast<float>(v)); }
bool Animator::GetBool(const std::string& name) const {
  // A trigger reads as true from SetTrigger() until a transition uses it up or it is reset.
  return value(name, {ParameterType::Bool, ParameterType::Trigger}) != 0;
}
float Animator::GetFloat(const std::string& name) const { return value(name, {ParameterType::Float}); }
int Animator::GetInteger(const std::string& name) const {
  // Values are stored as floats; rounding makes 2.9 read as 3, where a plain cast would give 2.
  return static_cast<int>(std::lround(value(name, {ParameterType::Int})));
}

bool Animator::Play(const std::string& stateName) {
  if (!controller) {
    warn("no controller to play '" + stateName + "'");
    return false;
  }
  bindController();
  if (!controller->state(stateName)) {
    warn("no state '" + stateName + "'");
    return false;
  }
  // Also restarts a state that is already playing. No conditions are looked at and no triggers are
  // used up.
  enter(stateName);
  return true;
}

std::string Animator::currentState() const {
  if (!controller) return "";
  if (bound()) return m_state;
  // Not bound yet: names the state that bindController() would enter.
  if (!controller->defaultState.empty()) return controller->defaultState;
  return controller->states.empty() ? "" : controller->states.front().name;
}

float Animator::normalizedTime() const {
  const AnimationClip* s = current();
  return s ? m_playback.normalizedTime(*s) : 0.0f;
}

// `p` must be an element of the controller's own list, not a copy, because the index comes from
// its address.
std::size_t Animator::indexOf(const AnimatorParameter& p) const {
  return static_cast<std::size_t>(&p - controller->parameters.data());
}

const AnimationClip* Animator::current() const { return bound() ? controller->state(m_state) : nullptr; }

void Animator::enter(const std::string& state) {
  m_state = state;
  m_playback.start();
}

// Needs a bound controller, since m_values is indexed by that controller's parameters.
bool Animator::holds(const AnimatorCondition& c) const {
  const AnimatorParameter* p = controller->parameter(c.parameter);
  if (!p) return false;
  const float v = m_values[indexOf(*p)];
  switch (c.mode) {
    case ConditionMode::If:
      return v != 0;
    case ConditionMode::IfNot:
      return v == 0;
    case ConditionMode::Greater:
      return v > c.threshold;
    case ConditionMode::Less:
      return v < c.threshold;
    case ConditionMode::Equals:
      return std::lround(v) == std::lround(c.threshold);
    case ConditionMode::NotEqual:
      return std::lround(v) != std::lround(c.threshold);
  }
  return false;
}

void Animator::update() {
  bindController();
  const AnimationClip* state = current();
  if (!state) return;

  // The first transition whose conditions hold is taken; the new state starts this frame.
  for (const AnimatorTransition& t : controller->transitions) {
    // A transition from any state is skipped when its target is already current, or it would
    // restart that state each frame while its conditions hold. One that names the same state as
    // `from` and `to` is allowed and does restart it.
    if (t.from.empty() ? t.to == m_state : t.from != m_state) continue;
    // Measured before this frame's advance. With an exit time of 0.5 a state of 2 s can be left
    // after 1 s; 1.5 on a looping state means halfway through its second round. A negative exit
    // time does not wait.
    if (t.exitTime >= 0 && m_playback.normalizedTime(*state) < t.exitTime) continue;
    // An empty list of conditions counts as holding, so such a transition depends on its exit time
    // alone.
    if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](const auto& c) { return holds(c); })) continue;
    // Only the taken transition uses up its triggers; those of transitions passed over stay set
    // for later frames. The lookup cannot be null, as holds() has just found each parameter.
    for (const AnimatorCondition& c : t.conditions)
      if (const AnimatorParameter& p = *controller->parameter(c.parameter); p.type == ParameterType::Trigger)
        m_values[indexOf(p)] = 0;
    enter(t.to);
    // The clock now belongs to the new state, so the old clip must not be advanced with it.
    state = current();
    break;
  }

  // A copy, because an event fired during the advance, or a handler of stateEnded, may call Play()
  // and change m_state. The end is reported only if the state is still the same afterwards.
  const std::string name = m_state;
  if (m_playback.advance(*state, time().deltaTime(), *this) && m_state == name) {
    auto onError = [&](const std::exception& e) { log().exception("Animator.stateEnded handler", e); };
    stateEnded.raiseGuarded(onError, name);
  }
}

}  // namespace media
