#pragma once
// One flick of the real toy car in a simulated room, followed by the game: the main menu, the
// game scene as the play button loads it, the first plane, then the game in `PutCarInPosition`
// with the real car, so that every camera frame goes through the camera feed, the detector, the
// stationary detector, the interpolation and the floor ray onto the car collider. Beside the
// game it reads the room's ground truth to measure how well the collider follows the car:
//
// - the ideal point: where the camera ray through the centre of the car's TRUE box meets the
//   floor, what a perfect detector gives (the ray through a box centre meets the floor behind
//   the car's contact point, by half the car's height over the tangent of the view's elevation);
// - the true contact point: the car's origin on the floor.
//
// Positions are metres in the room's floor frame (x, z). The collider's world position is taken
// there through the AR camera: its world pose against the phone's sensor pose in the room.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {
class Runtime;
}
namespace render {
class Texture2D;
}

namespace wreckroom::tracking {

// Where the phone stands and how the car is flicked, all drawn from a seed.
struct FlickPlan {
  engine::Vec3 phonePosition;  // metres, room frame
  engine::Vec3 lookAt;
  engine::Vec3 carStart;  // on the floor
  float heading = 0;      // degrees (0: +Z, 90: +X)
  float speed = 0;        // metres a second
};

// A plan that keeps the car 0.3-2.5 m from the phone and in its view, in the room's free floor.
FlickPlan planFlick(const std::string& room, const std::filesystem::path& assetsDir, std::uint64_t seed);

struct TrackingRunOptions {
  std::filesystem::path assetsDir;
  std::filesystem::path persistentDataDir;
  std::string room = "living_room";
  std::uint64_t seed = 1;
  // The detector's model, relative to the assets folder or absolute; empty: the scene's.
  std::string model;
  // Camera frames (counted from the flick, 1 the first after it) whose picture is blanked, so
  // that the detector loses the car there.
  std::set<int> dropFrames;
};

struct TrackedFrame {
  int frame = 0;  // 0: the frame of the flick
  double time = 0;
  bool detected = false;                 // the detector accepted a box this frame
  bool dropped = false;                  // the picture was blanked
  float score = 0;                       // the best box's score
  float distance = 0;                    // phone to car, metres
  float carSpeed = 0;                    // the true car's, metres a second
  float visibleShare = 0;                // of the car's camera-facing surface, in view and not hidden
  engine::Vec2 ideal, truth;             // room floor frame, metres
  std::optional<engine::Vec2> estimate;  // the car collider; none while there is none
  bool carStoppedTrue = false;
  bool carStoppedEstimate = false;
  // Camera pixels, origin bottom-left (the picture as stored): the detected box (left, bottom,
  // width, height), the collider's point and the true contact point.
  std::optional<std::array<float, 4>> box;
  std::optional<std::array<float, 4>> trueBox;  // the car's outline clipped to the picture
  std::optional<engine::Vec2> colliderPixel;
  std::optional<engine::Vec2> truthPixel;
  // The collider's distance from the ideal point, and from the true contact point, over the
  // phone-to-car distance; none without a collider.
  std::optional<float> idealError() const { return errorTo(ideal); }
  std::optional<float> truthError() const { return errorTo(truth); }
  std::optional<float> errorTo(engine::Vec2 point) const;
};

class TrackingRun {
 public:
  // Loads the scenes, attaches the room, waits for the first plane and starts tracking. Throws
  // std::runtime_error when the game never finds a plane or logs an error on the way.
  explicit TrackingRun(const TrackingRunOptions& options);
  ~TrackingRun();
  TrackingRun(const TrackingRun&) = delete;
  TrackingRun& operator=(const TrackingRun&) = delete;

  const FlickPlan& plan() const;
  // Flicks the car; frame 0.
  TrackedFrame flick();
  // One camera frame later.
  TrackedFrame next();
  // The car has rested for `frames` camera frames.
  bool restedFor(int frames) const;
  // The camera picture the game saw last (RGBA, bottom row first).
  const render::Texture2D* picture() const;
  // The runtime's log lines so far.
  std::vector<std::string> log() const;
  // The game's runtime, for benchmarks that time its parts.
  engine::Runtime& runtime();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

// Median and 95th percentile (nearest rank) of a list; 0 for an empty one.
struct Spread {
  double median = 0, p95 = 0;
  std::size_t count = 0;
};
Spread spreadOf(std::vector<double> values);

}  // namespace wreckroom::tracking
