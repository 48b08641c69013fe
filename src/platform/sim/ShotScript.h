#pragma once
// A player with the phone watching the toy car, as a seeded script: the phone moves around the
// car at varied distances and heights (steep to shallow views), now and then looks past it, and
// the car is flicked every few seconds once it rests. The same seed gives the same phone poses
// and flicks, frame for frame; the data-set renderer and `wreckroom sim render` use it.
#include <cstdint>
#include <vector>

#include "platform/sim/Room.h"

namespace sim {

struct ShotScriptOptions {
  float nearest = 0.2f, farthest = 3.0f;         // metres from the phone to the car (the room may cut it short)
  float lowest = 8, highest = 80;                // degrees of the view above the floor
  double shortestHold = 0.8, longestHold = 2.5;  // seconds from one of the phone's moves to the next
  float lookAway = 0.2f;                         // share of moves that aim past the car
  double shortestRest = 1.0, longestRest = 4.0;  // seconds the car lies still before the next flick
  float slowest = 0.3f, fastest = 1.8f;          // flick speeds, metres a second
};

class ShotScript {
 public:
  explicit ShotScript(std::uint64_t seed, ShotScriptOptions options = {});

  // Runs the room to `time` (never back), flicking the car when a flick is due, and holds the
  // phone where the script has it then. Call it with rising times, once per camera frame.
  void advance(Room& room, double time);

  int flicks() const { return m_flicks; }

 private:
  // Where the phone is headed at one of its moves: around the car (degrees), how far, how high
  // (degrees above the floor), the screen's tilt (degrees) and where it aims, off the car.
  struct Move {
    double time = 0;
    float azimuth = 0, distance = 1, elevation = 30, roll = 0;
    Vec3 aimOffset;
  };
  const Move& move(std::size_t index);
  // Where the phone is `step` seconds after the last frame.
  Pose phonePose(const Room& room, double time, double step);

  std::uint64_t m_seed;
  ShotScriptOptions m_options;
  std::vector<Move> m_moves;
  Vec3 m_followed;  // where the player's eyes follow the car: it, a moment late
  Vec3 m_phone;     // where the hand holds the phone
  bool m_started = false;
  double m_time = 0;
  double m_nextFlick = 0;
  int m_flicks = 0;
};

}  // namespace sim
