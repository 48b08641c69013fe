/*
 * Gives each status value a fixed text equal to its enumerator's name. The switches have no
 * default case, so compilers that warn about unhandled enumerators can point out a newly added
 * one, while a value outside the enumeration ends at the final return and reads as "None".
 */
#include "platform/ar/ArTypes.h"

namespace ar {

std::string_view nameOf(ArSessionState state) {
  switch (state) {
    case ArSessionState::None: return "None";
    case ArSessionState::SessionInitializing: return "SessionInitializing";
    case ArSessionState::SessionTracking: return "SessionTracking";
  }
  return "None";
}

std::string_view nameOf(ArTrackingMode mode) {
  switch (mode) {
    case ArTrackingMode::None: return "None";
    case ArTrackingMode::RotationOnly: return "RotationOnly";
    case ArTrackingMode::PositionAndRotation: return "PositionAndRotation";
  }
  return "None";
}

std::string_view nameOf(ArNotTrackingReason reason) {
  switch (reason) {
    case ArNotTrackingReason::None: return "None";
    case ArNotTrackingReason::Initializing: return "Initializing";
    case ArNotTrackingReason::ExcessiveMotion: return "ExcessiveMotion";
    case ArNotTrackingReason::InsufficientFeatures: return "InsufficientFeatures";
    case ArNotTrackingReason::InsufficientLight: return "InsufficientLight";
  }
  return "None";
}

}  // namespace ar
