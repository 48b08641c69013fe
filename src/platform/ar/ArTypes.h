#pragma once
// Values the AR platform reports: trackable ids, poses, and the session's tracking status with
// the names the game logs them by.
#include <cstdint>
#include <string_view>

#include "platform/sim/Pose.h"

namespace ar {

// Session space is the AR platform's own frame, in real metres: its origin is where the phone
// stood when the session (re)started, Y up, turned so that +Z is the phone's heading then. The
// session origin places session space in the world.
using Pose = sim::Pose;

using TrackableId = std::uint64_t;

enum class ArSessionState { None, SessionInitializing, SessionTracking };
// What the session can tell of the phone's pose: nothing yet, only its turn (position lost),
// or both.
enum class ArTrackingMode { None, RotationOnly, PositionAndRotation };
enum class ArNotTrackingReason { None, Initializing, ExcessiveMotion, InsufficientFeatures, InsufficientLight };

std::string_view nameOf(ArSessionState state);
std::string_view nameOf(ArTrackingMode mode);
std::string_view nameOf(ArNotTrackingReason reason);

}  // namespace ar
