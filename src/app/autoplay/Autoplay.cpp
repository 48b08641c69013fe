#include "app/autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>

#include "app/AllComponents.h"
#include "app/autoplay/Player.h"
#include "app/replay/BackgroundMp4Writer.h"
#include "app/replay/ContactSheet.h"
#include "core/SoGameStateManager.h"
#include "editor/LevelExport.h"
#include "gameplay/Boundary.h"
#include "gameplay/Fracture.h"
#include "gameplay/GameModeDestroy.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Target.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/GlContext.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/sim/Camera.h"
#include "platform/sim/Room.h"
#include "platform/sim/RoomRenderer.h"
#include "platform/sim/ToyCar.h"
#include "platform/ui/GameView.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

const char* carModeName(CarMode mode) { return mode == CarMode::Real ? "real" : "simulated"; }

namespace {

// The walk-through's stand-ins for the start countdown and the flick, which the bot taps only
// while the game cannot see the car come and go by itself.
constexpr const char* kCarPlacedStandIn = "BTN_CarOnStartZone";
constexpr const char* kFlickStandIn = "BTN_Flick";
constexpr float kTurnStep = 10;           // degrees a turn button turns the level
constexpr float kFarEndReach = 40;        // world units from a level's middle toward its far end
constexpr float kCarInViewShare = 0.25f;  // of the car seen: a person would call it in view
constexpr float kFollowedWithin = 0.08f;  // metres (the car's length) from the car to the game's car
constexpr double kGravity = 9.81;         // m/s², for the flick's reach on the room's floor
constexpr double kOvershoot = 0.3;        // metres the car should roll past its target
constexpr float kOvershootInLevel = 30;   // world units (centimetres) the virtual car drives past its aim
constexpr float kUprightCosine = 0.95f;   // a plank tipped less than ~18° still stands
constexpr float kStandingHeight = 2;      // world units a standing plank's middle is above the floor at least
constexpr float kFieldMargin = 8;         // world units (a car's length) a push stops inside the field
// Half the virtual car's width and length (world units), to keep it clear of obstacles.
constexpr float kCarHalfWidth = 2, kCarHalfLength = 4;
// Game seconds the bot gives the start countdown (1 s on the zone, once the game sees the car)
// and the car's leaving the zone after the push.
constexpr float kCountdownPatience = 3, kDepartPatience = 1;
constexpr float kSettle = 0.5f;  // game seconds the view takes to follow a moved phone
// Where a person holds the phone over the real car: behind it along the push and above it,
// close enough that the car fills a good part of the picture (metres).
constexpr float kWatchBehind = 0.35f, kWatchAbove = 0.35f;
// How fast a hand carries and turns the phone (metres and degrees a second): inside what tracking follows.
constexpr float kHandSpeed = 1.2f, kHandTurn = 90;
constexpr float kFlickTurnStep = 20;  // degrees a flick turns past what stopped the last one
// How far ahead (metres) a person looks for a table leg, a wall or clutter in the car's way, and
// the widest turn (degrees) off the line to the target that still takes the car toward it.
constexpr float kClearRunAhead = 0.25f, kWidestClearTurn = 60;

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The angle to turn `from` by about up to face along `to`, degrees in (-180, 180].
float turnBetween(engine::Vec3 from, engine::Vec3 to) {
  float d = sim::headingOf(to) - sim::headingOf(from);
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

engine::Vec3 flat(engine::Vec3 v) { return {v.x, 0, v.z}; }

std::string seconds(float s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", s);
  return text;
}

// Where a finger would touch the object: the middle of its box, else its position.
engine::Vec3 middleOf(const engine::SceneObject& o) {
  const engine::Transform& t = o.transform();
  const auto* box = o.getComponent<physics::BoxCollider>();
  return t.position() + (box ? t.rotation() * box->center : engine::Vec3::zero());
}

// Even and at least 2: H.264's 4:2:0 pictures need even sides.
int evenSide(float pixels) { return std::max(2, 2 * static_cast<int>(std::lround(pixels / 2))); }

// The composited view while a level is played, written as a video and a contact sheet. Video
// frames are drawn at `replayScale` of the screen (the layout stays the screen's); the moments of
// the contact sheet at the screen's own size.
class Replay {
 public:
  Replay(engine::Runtime& rt, const AutoplayOptions& options)
      : m_rt(rt),
        m_options(options),
        m_view(m_renderer),
        m_frame(evenSide(static_cast<float>(rt.screen().width) * options.replayScale),
                evenSide(static_cast<float>(rt.screen().height) * options.replayScale)) {}

  // The room drawn behind the game's view straight from where the phone's camera is, instead of
  // the camera's picture (which then need not be drawn at all).
  void drawRoomBehind(const sim::Room& room, sim::RoomRenderer& pictures) {
    m_view.setBackdrop([this, &room, &pictures](render::FrameTarget& target) {
      const engine::Screen& screen = m_rt.screen();
      const sim::CameraIntrinsics& camera = room.cameraIntrinsics();
      const render::DisplayMapping mapping(camera.width, camera.height, screen.width, screen.height,
                                           screen.orientation);
      pictures.drawView(room, sim::screenView(room.cameraPose(), camera, mapping), target);
    });
  }

  void begin(const std::filesystem::path& video) {
    m_sheet = std::make_unique<replay::ContactSheet>();
    m_video = std::make_unique<replay::BackgroundMp4Writer>(
        video, replay::VideoSettings{.width = m_frame.width(),
                                     .height = m_frame.height(),
                                     .framesPerSecond = m_options.replayFramesPerSecond});
  }
  bool recording() const { return m_video != nullptr; }
  void frame() {
    m_view.composite(m_rt, m_frame);
    m_video->write(m_frame);
  }
  // The view now, on the contact sheet.
  void moment() {
    if (!m_moment || m_moment->width() != m_rt.screen().width || m_moment->height() != m_rt.screen().height)
      m_moment = std::make_unique<render::Texture2D>(m_rt.screen().width, m_rt.screen().height);
    m_view.composite(m_rt, *m_moment);
    m_sheet->add(*m_moment);
  }
  int end(const std::filesystem::path& sheet) {
    if (m_video->framesWritten() == 0) frame();  // a video without frames would not play
    m_video->finish();
    const auto frames = static_cast<int>(m_video->framesWritten());
    m_video.reset();
    if (m_sheet->size() > 0) m_sheet->save(sheet);
    return frames;
  }

 private:
  engine::Runtime& m_rt;
  const AutoplayOptions& m_options;
  render::Renderer m_renderer;
  ui::GameView m_view;
  render::Texture2D m_frame;
  std::unique_ptr<render::Texture2D> m_moment;
  std::unique_ptr<replay::BackgroundMp4Writer> m_video;
  std::unique_ptr<replay::ContactSheet> m_sheet;
};

// In simulated mode nothing of the game needs the camera's pictures, and the replay draws the
// room behind the view itself: the camera gives depth only, as without a replay.
class DepthOnly : public sim::FrameSource {
 public:
  explicit DepthOnly(sim::FrameSource& pictures) : m_pictures(pictures) {}
  bool drawsPictures() const override { return false; }
  void drawCameraImage(const sim::Room&, const sim::Pose&, const sim::CameraIntrinsics&,
                       std::span<std::uint8_t>) override {}
  bool drawDepthImage(const sim::Room& room, const sim::Pose& sensorPose, const sim::CameraIntrinsics& intrinsics,
                      std::span<float> depth) override {
    return m_pictures.drawDepthImage(room, sensorPose, intrinsics, depth);
  }

 private:
  sim::FrameSource& m_pictures;
};

class Bot {
 public:
  Bot(engine::Runtime& rt, sim::Room& room, const AutoplayOptions& options, Replay* replay, std::ostream& progress,
      AutoplayResult& result)
      : m_rt(rt),
        m_room(room),
        m_options(options),
        m_replay(replay),
        m_progress(progress),
        m_result(result),
        m_player(
            rt, options.frameTime, [this] { beforeStep(); }, [this] { afterStep(); }),
        m_stepsPerReplayFrame(
            std::max(1, static_cast<int>(std::lround(1.0 / (options.replayFramesPerSecond * options.frameTime))))) {}

  // From the main menu to the first plane.
  void start() {
    m_rt.loadScene("MainMenu");
    m_player.step();
    m_player.tap("BTN_Play");
    m_player.expect(GameState::ScanPlane, "\"BTN_Play\"");
    ar::attachRoom(m_rt, m_room);
    m_roomAttached = true;
    say("sweeping the floor for a plane");
    if (!m_player.sweepUntilPlane(m_room, m_options.planeTimeout))
      throw PlayError("no plane found in " + seconds(m_options.planeTimeout) + " of sweeping");
  }

  // A level the game would not let the bot finish (a control missing, a round that never ends)
  // is recorded as not won, with what went wrong in `failure`.
  LevelRecord play(int level, std::string& failure) {
    LevelRecord record{.level = level, .mode = m_options.mode};
    const double started = m_rt.time().time();
    if (m_replay) {
      record.replay = "level_" + twoDigits(level) + ".mp4";
      m_replay->begin(m_options.outDir / record.replay);
    }
    m_misses = 0;
    m_stuckFlicks = 0;
    m_pushEndedInWin = false;
    try {
      chooseLevel(level);
      for (int attempt = 1; attempt <= m_options.maxPushes && m_player.state() != GameState::GameWin; ++attempt) {
        say("level " + std::to_string(level) + ": push " + std::to_string(attempt));
        const Push push = this->push();
        if (push == Push::Played || push == Push::NeverEnded) ++record.pushes;
        if (push == Push::NeverEnded) break;  // the bot gives the level up
      }
      m_player.step();  // the frame after the win shows its panel
    } catch (const PlayError& e) {
      failure = "level " + std::to_string(level) + ": " + e.what();
      m_watchingCar = m_followCar = false;
    }
    record.won = failure.empty() && m_player.state() == GameState::GameWin;
    if (record.won) {
      if (!m_pushEndedInWin) moment();
      const WinPanel panel = m_player.readWinPanel();
      record.pushes = std::atoi(panel.pushes.c_str());
      record.score = static_cast<int>(std::lround(std::atof(panel.score.c_str())));
      record.stars = panel.stars;
    } else {
      record.score = static_cast<int>(std::lround(std::atof(shownScore().c_str())));
    }
    record.gameSeconds = m_rt.time().time() - started;
    record.detectorMisses = m_misses;
    if (m_replay) m_result.replayFrames += m_replay->end(m_options.outDir / ("level_" + twoDigits(level) + ".png"));
    say("level " + std::to_string(level) + (record.won ? " won" : " not won") + " with " +
        std::to_string(record.pushes) + " push(es), score " + std::to_string(record.score) + ", " +
        std::to_string(record.stars) + " star(s)");
    return record;
  }

 private:
  void say(const std::string& line) { m_progress << "wreckroom play: " << line << '\n' << std::flush; }

  // The pictures of the steps whose view the replay keeps.
  bool replayFrameAt(long step) const { return m_replay && m_replay->recording() && step % m_stepsPerReplayFrame == 0; }

  void beforeStep() {
    if (m_followCar) watchCar();
  }

  void afterStep() {
    ++m_steps;
    if (m_roomAttached) ++m_result.cameraFrames;  // one a step: the step is the camera's rate
    if (replayFrameAt(m_steps)) m_replay->frame();
    if (m_watchingCar) countMiss();
  }

  void moment() {
    if (m_replay && m_replay->recording()) m_replay->moment();
  }

  // A camera frame in which the car shows but the game has no car where it is.
  void countMiss() {
    const sim::CarView view = m_room.carView(m_room.cameraPose(), m_room.cameraIntrinsics());
    if (!view.box || view.visibleShare < kCarInViewShare) return;
    engine::SceneObject* car = m_rt.findWithTag("Player");
    if (!car || distance(roomPoint(car->transform().position()), m_room.carPose().position) > kFollowedWithin)
      ++m_misses;
  }

  std::string shownScore() const {
    engine::SceneObject* o = m_rt.find("ScoreText");
    ui::Text* t = o ? o->getComponent<ui::Text>() : nullptr;
    return t ? t->text : "0";
  }

  // ---- placing the level ----

  void chooseLevel(int level) {
    if (level == m_lastLevel + 1 && m_player.state() == GameState::GameWin) {
      m_player.tap("BTN_NextLevel_WinPanel");  // the next level where the last one stood
    } else {
      if (m_lastLevel != 0) openLevelMenu();
      m_player.tapLevel(level);
      m_player.dismissTutorial();
      m_player.wait(0.5f);  // the level's placeholder follows the aim point
      turnAwayFromPhone();
      m_player.tap("BTN_Lock");
    }
    m_lastLevel = level;
    m_player.expect(GameState::PositionAndRotateLevel, "choosing level " + std::to_string(level));
    m_player.step();
    moment();
    say("level " + std::to_string(level) + ": placed");
    m_player.tap("BTN_ConfirmPosition_InGameUI");
    m_player.expect(GameState::PutCarInPosition, "the confirmed position");
    m_player.dismissTutorial();
  }

  void openLevelMenu() {
    if (m_player.canTap("BTN_Levels")) {
      m_player.tap("BTN_Levels");
    } else {
      m_player.tap("BTN_GoToInGameMenu_InGameUI");
      m_player.tap("BTN_Levels_InGameMenu");
    }
  }

  // Turns the level with its buttons until its far end points away from the phone: the
  // placeholder shows how the level stands.
  void turnAwayFromPhone() {
    engine::SceneObject* placeholder = m_rt.find("LevelPlaceholder");
    engine::SceneObject* camera = arCamera();
    if (!placeholder || !camera) return;
    const auto farEnd = [&] { return flat(placeholder->transform().rotation() * engine::Vec3::right()); };
    const engine::Vec3 view = flat(camera->transform().rotation() * engine::Vec3::forward());
    const int taps = static_cast<int>(std::lround(turnBetween(farEnd(), view) / kTurnStep));
    for (int i = 0; i < std::abs(taps); ++i) {
      m_player.tap(taps > 0 ? "BTN_TurnLeft" : "BTN_TurnRight");
      m_player.step();
    }
  }

  engine::SceneObject* arCamera() const {
    auto* origin = m_rt.findObjectOfType<ar::ArSessionOrigin>();
    return origin ? origin->camera.getOrNull() : nullptr;
  }

  // ---- where things are ----

  // The room point under a world point, as a person sees the game's picture lie over the room:
  // where the phone is in the room and where the game shows its camera.
  engine::Vec3 roomPoint(engine::Vec3 world) const {
    auto* origin = m_rt.findObjectOfType<ar::ArSessionOrigin>();
    engine::SceneObject* cameraObject = arCamera();
    if (!origin || !cameraObject) throw PlayError("the game shows no AR camera");
    const engine::Transform& camera = cameraObject->transform();
    const render::DisplayMapping mapping(m_room.cameraIntrinsics().width, m_room.cameraIntrinsics().height,
                                         m_rt.screen().width, m_rt.screen().height, m_rt.screen().orientation);
    const sim::Pose cameraInSession = origin->worldToSession({camera.position(), camera.rotation()});
    const sim::Pose sensorInSession{cameraInSession.position, cameraInSession.rotation * mapping.sensorRotation()};
    const sim::Pose sessionToRoom = m_room.cameraPose() * sensorInSession.inverse();
    return sessionToRoom.apply(origin->worldToSession({world, engine::Quat::identity()}).position);
  }

  // Where a shed still stands, as it looks: its middle while whole; once broken, the middle of
  // its planks still upright off the floor; nothing when all lie.
  static std::optional<engine::Vec3> standingPart(const engine::SceneObject& shed) {
    if (const auto* look = shed.getComponent<render::MeshRenderer>(); look && look->enabled()) return middleOf(shed);
    if (shed.children().empty() || !shed.children().front()->activeInHierarchy()) return std::nullopt;
    engine::Vec3 sum{};
    int upright = 0;
    const auto stands = [&](const engine::SceneObject& plank) {
      const engine::Transform& t = plank.transform();
      return plank.activeInHierarchy() && dot(t.rotation() * engine::Vec3::up(), engine::Vec3::up()) > kUprightCosine &&
             t.position().y - shed.transform().position().y > kStandingHeight;
    };
    for (const engine::SceneObject* plank : shed.children().front()->children())
      if (stands(*plank)) {
        sum += plank->transform().position();
        ++upright;
      }
    if (upright == 0) return std::nullopt;
    return sum * (1.0f / static_cast<float>(upright));
  }

  // What the bot aims the car at from `from`, as a person picks it on the level: the nearest
  // zombie still standing, else the nearest shed still standing, else the level's far end.
  engine::Vec3 aimPoint(engine::Vec3 from) const {
    engine::SceneObject* level = m_rt.findWithTag("Level");
    if (!level) throw PlayError("no level stands in the room");
    std::vector<engine::Vec3> zombies, sheds;
    if (auto* mode = level->getComponent<GameModeDestroy>())
      for (const auto& zombie : mode->TargetList)
        if (Target* t = zombie.getOrNull(); t && !t->hasBeenActivated && t->object().activeInHierarchy())
          zombies.push_back(t->transform().position());
    for (StartFracture* shed : m_rt.findObjectsOfType<StartFracture>())
      if (const auto look = standingPart(shed->object())) sheds.push_back(*look);
    for (const auto* candidates : {&zombies, &sheds})
      if (!candidates->empty())
        return *std::min_element(candidates->begin(), candidates->end(), [&](engine::Vec3 a, engine::Vec3 b) {
          return distance(flat(a), flat(from)) < distance(flat(b), flat(from));
        });
    return level->transform().position() + level->transform().rotation() * engine::Vec3::right() * kFarEndReach;
  }

  // How far the car may drive from `from` along `direction` (flat, unit) and still stop inside
  // the play field the level shows, `kFieldMargin` in from its edge.
  float reachInField(engine::Vec3 from, engine::Vec3 direction) const {
    auto* field = m_rt.findObjectOfType<Boundary>();
    auto* box = field ? field->object().getComponent<physics::BoxCollider>() : nullptr;
    if (!box) return std::numeric_limits<float>::infinity();
    return std::max(0.0f, crossing(*box, from, direction, -kFieldMargin).leave);
  }

  // How far the car may drive from `from` along `direction` (flat, unit) before it would touch an
  // obstacle still standing (its trigger volume, widened by half the car): a person stops short of
  // a house or a fence on the line, since they cost points.
  float reachBeforeObstacles(engine::Vec3 from, engine::Vec3 direction) const {
    float reach = std::numeric_limits<float>::infinity();
    for (ObstacleBase* obstacle : m_rt.findObjectsOfType<ObstacleBase>()) {
      if (obstacle->hasBeenActivated) continue;
      const physics::BoxCollider* volume = nullptr;
      for (physics::BoxCollider* box : obstacle->object().getComponents<physics::BoxCollider>())
        if (box->isTrigger && box->enabled()) volume = box;
      if (!volume) continue;
      const Crossing c = crossing(*volume, from, direction, kCarHalfWidth);
      if (c.enter < c.leave && c.enter > 0) reach = std::min(reach, c.enter - kCarHalfLength);
    }
    return reach;
  }

  // Where the line from `from` along `direction` (flat, unit) enters and leaves a box collider
  // grown by `grow` world units on each side (shrunk when negative), in world units along the
  // line; seen from above (the car is low enough for any height).
  struct Crossing {
    float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  };
  static Crossing crossing(const physics::BoxCollider& box, engine::Vec3 from, engine::Vec3 direction, float grow) {
    const engine::Transform& t = box.transform();
    const engine::Vec3 scale = t.lossyScale();
    const engine::Vec3 start = t.inverseTransformPoint(from) - box.center;
    const engine::Vec3 step = t.inverseTransformDirection(direction);
    Crossing c;
    const auto slab = [&](float size, float scaleAlong, float at, float along) {
      const float half = size / 2 + grow / scaleAlong, s = along / scaleAlong;
      if (std::abs(s) < 1e-6f) {
        if (std::abs(at) > half) c.leave = -std::numeric_limits<float>::infinity();
        return;
      }
      const float a = (-half - at) / s, b = (half - at) / s;
      c.enter = std::max(c.enter, std::min(a, b));
      c.leave = std::min(c.leave, std::max(a, b));
    };
    slab(box.size.x, scale.x, start.x, step.x);
    slab(box.size.z, scale.z, start.z, step.z);
    return c;
  }

  engine::Vec3 startZone() const {
    engine::SceneObject* zone = m_rt.findWithTag("Startposition");
    if (!zone) throw PlayError("no start zone shows");
    return zone->transform().position();
  }

  // ---- pushes ----

  // The phone held over the real car, looking at it from behind along the push: a person keeps
  // the car in the picture while it is put down and while it rolls. Where a sofa, a wall or a
  // table top stands there, the person steps around the car to a side from which it shows.
  void watchCar() {
    const engine::Vec3 car = m_room.carPose().position;
    m_room.phone().setPose(sim::lookAt(watchingSpot(car), car));
  }

  // Of the spots round the car from which it shows, the first whose view keeps enough of the
  // room's texture for the phone's tracking; a person steps back when the phone says it lost it.
  engine::Vec3 watchingSpot(engine::Vec3 car) const {
    const auto eyeFrom = [&](float turn, float away) {
      return car + (engine::Vec3{0, kWatchAbove, 0} - turned(m_pushDirection, turn) * kWatchBehind) * away;
    };
    constexpr float kTurns[] = {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f};
    for (const float away : {1.0f, 1.5f, 2.0f})
      for (const float turn : kTurns)
        if (seesCarFrom(eyeFrom(turn, away), car) && tracksFrom(eyeFrom(turn, away), car)) return eyeFrom(turn, away);
    for (const float turn : kTurns)
      if (seesCarFrom(eyeFrom(turn, 1), car)) return eyeFrom(turn, 1);
    return eyeFrom(0, 1);
  }

  // Whether the phone at `eye`, looking at `car`, sees texture enough to keep tracking.
  bool tracksFrom(engine::Vec3 eye, engine::Vec3 car) const {
    std::vector<const sim::FeaturePoint*> seen;
    m_room.visibleFeatures(sim::lookAt(eye, car), m_room.cameraIntrinsics(), ar::ArSystem::kTrackingRange, seen);
    return static_cast<int>(seen.size()) >= ar::TrackingMonitor::kMinFeatures;
  }

  // A person walks the phone over to where it watches the car, and turns it, at a pace the
  // phone's tracking keeps up with: a phone moved faster loses its position, and until it
  // recovers the game places the car, and the start zone it makes where the car leaves the
  // field, as far off as the phone went.
  void carryPhoneOver(engine::Vec3 car) {
    const engine::Vec3 eye = watchingSpot(car);
    const float reach = kHandSpeed * m_options.frameTime, turn = kHandTurn * m_options.frameTime;
    for (;;) {
      const sim::Pose held = m_room.phone().heldPose(m_room.time());
      const engine::Vec3 at = engine::moveTowards(held.position, eye, reach);
      const engine::Quat facing = sim::lookAt(at, car).rotation;
      const float off = engine::angleBetween(held.rotation, facing);
      if (at == held.position && off < 0.5f) return;
      m_room.phone().setPose({at, turnedToward(held.rotation, facing, off > turn ? turn / off : 1)});
      m_player.step();
    }
  }

  // `from` turned a `share` of the way to `to` (nearly so: normalised linear blend).
  static engine::Quat turnedToward(engine::Quat from, engine::Quat to, float share) {
    const float sign = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w < 0 ? -1.0f : 1.0f;
    const float keep = 1 - share, take = share * sign;
    return engine::Quat{from.x * keep + to.x * take, from.y * keep + to.y * take, from.z * keep + to.z * take,
                        from.w * keep + to.w * take}
        .normalized();
  }

  // Whether nothing of the room lies between an eye at `eye` and the car's roof at `car`.
  bool seesCarFrom(engine::Vec3 eye, engine::Vec3 car) const {
    const engine::Vec3 roof = car + engine::Vec3{0, sim::ToyCarGeometry::kHeight, 0};
    const engine::Vec3 toEye = eye - roof;
    const float length = toEye.length();
    return !m_room.scene().raycast(sim::Ray{roof, toEye * (1 / length)}, length);
  }

  enum class Push { Played, NotSeen, NotCounted, NeverEnded };

  Push push() {
    // The round's own timer may have sent the game back to positioning, the level unlocked
    // again: it stands where it stood, so the bot confirms it.
    if (m_player.state() == GameState::PositionAndRotateLevel) {
      m_player.tap("BTN_ConfirmPosition_InGameUI");
      m_player.expect(GameState::PutCarInPosition, "the confirmed position");
    }
    return m_options.mode == CarMode::Real ? pushRealCar() : pushVirtualCar();
  }

  // Waits for `state`; taps the stand-in when the game shows one instead of seeing the car.
  // Whether the state came.
  bool reach(GameState state, const char* standIn, float patience) {
    if (!m_player.waitUntil([&] { return m_player.state() == state; }, patience) && m_player.canTap(standIn))
      m_player.tap(standIn);
    return m_player.state() == state;
  }

  Push pushRealCar() {
    const engine::Vec3 zoneInWorld = startZone();
    const engine::Vec3 zone = flat(roomPoint(zoneInWorld)), target = flat(roomPoint(aimPoint(zoneInWorld)));
    engine::Vec3 direction = target - zone;
    const float toTarget = direction.length();
    direction = toTarget > 1e-4f ? direction * (1 / toTarget) : engine::Vec3::forward();
    direction = turned(direction, clearTurn(zone, direction) + flickTurn());
    m_pushDirection = direction;
    m_followCar = false;  // the hand puts the car down, then carries the phone over
    m_room.placeCar({zone, sim::yawRotation(sim::headingOf(direction))});
    carryPhoneOver(zone);
    m_followCar = true;
    m_watchingCar = true;
    // A person whose car the game does not see on the zone lifts it and tries again.
    if (!reach(GameState::wait, kCarPlacedStandIn, kCountdownPatience)) {
      m_watchingCar = false;
      say("the game did not see the car on the start zone within " + seconds(kCountdownPatience));
      return Push::NotSeen;
    }
    m_player.dismissTutorial();
    moment();
    // Fast enough to roll past the target on this floor.
    const double deceleration = m_room.description().floor.rollingResistance * kGravity;
    const auto speed = static_cast<float>(std::clamp(std::sqrt(2 * deceleration * (toTarget + kOvershoot)), 0.3, 3.0));
    m_room.flick(direction, speed);
    return finishPush(kFlickStandIn);
  }

  // Degrees to turn a flick away from the straight line to the target: when the car stayed on the
  // zone (something in the room stopped it), a person flicks it past on one side, then the other,
  // a little wider each time.
  float flickTurn() const {
    const int wider = (m_stuckFlicks + 1) / 2;
    return static_cast<float>(m_stuckFlicks % 2 == 1 ? wider : -wider) * kFlickTurnStep;
  }

  // The smallest turn off `direction` (alternating sides, a flick step at a time) along which the
  // car, put down at `zone`, meets nothing of the room for a short run: a person does not flick
  // the car into the table leg right in front of it. Straight on when every such turn is blocked.
  float clearTurn(engine::Vec3 zone, engine::Vec3 direction) const {
    for (float turn = 0; turn <= kWidestClearTurn; turn += kFlickTurnStep)
      for (const float side : {1.0f, -1.0f}) {
        if (clearAhead(zone, turned(direction, side * turn))) return side * turn;
        if (turn == 0) break;
      }
    return 0;
  }

  // Whether the car's width swept from `zone` along `direction` stays clear of the room's shapes
  // at wheel height.
  bool clearAhead(engine::Vec3 zone, engine::Vec3 direction) const {
    constexpr float kHalfWidth = sim::ToyCarGeometry::kWidth / 2, kHeight = sim::ToyCarGeometry::kWheelRadius * 2;
    const engine::Vec3 across{-direction.z, 0, direction.x};
    const float reach = sim::ToyCarGeometry::kLength / 2 + kClearRunAhead;
    for (const float side : {-kHalfWidth, 0.0f, kHalfWidth}) {
      const sim::Ray ray{zone + across * side + engine::Vec3{0, kHeight, 0}, direction};
      if (m_room.scene().raycast(ray, reach)) return false;
    }
    return true;
  }

  static engine::Vec3 turned(engine::Vec3 flatDirection, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180, c = std::cos(a), s = std::sin(a);
    return {flatDirection.x * c - flatDirection.z * s, 0, flatDirection.x * s + flatDirection.z * c};
  }

  Push pushVirtualCar() {
    if (!reach(GameState::wait, kCarPlacedStandIn, kCountdownPatience))
      m_player.expect(GameState::wait, "the virtual car was put on the start zone");
    m_player.dismissTutorial();
    moment();
    engine::SceneObject* car = m_rt.findWithTag("Player");
    if (car) {
      const engine::Vec3 from = car->transform().position(), to = aimPoint(from);
      const engine::Vec3 direction = flat(to - from).normalized();
      // Through the aim, never less; short of the field's edge and of obstacles beyond it.
      const float toAim = distance(flat(from), flat(to));
      const float drive = std::max(toAim, std::min({toAim + kOvershootInLevel, reachInField(from, direction),
                                                    reachBeforeObstacles(from, direction)}));
      setSlider("Rotation Slider", std::fmod(sim::headingOf(direction) / 360 + 1, 1.0f));
      setSlider("Distance Slider", drive);
      if (render::Camera* camera = render::Camera::main(m_rt)) {
        auto spot = uncoveredSpot(*car, *camera);
        if (!spot) {  // a person points the phone at the car, which then shows mid-screen
          const sim::Pose held = m_room.phone().heldPose(m_room.time());
          m_room.phone().setPose(sim::lookAt(held.position, roomPoint(middleOf(*car))));
          m_player.wait(kSettle);
          spot = uncoveredSpot(*car, *camera);
        }
        if (!spot) throw PlayError("the car shows only under the controls");
        m_player.tapAt(*spot, "the car");
      }
    }
    return finishPush(kFlickStandIn);
  }

  // A point of the car on the screen with no control over it: a tap on a slider that lies over
  // the car would move the slider as well. The middle first, then toward its ends and sides.
  std::optional<engine::Vec2> uncoveredSpot(const engine::SceneObject& car, render::Camera& camera) const {
    const engine::Transform& t = car.transform();
    for (const float along : {0.0f, 2.5f, -2.5f})
      for (const float across : {0.0f, 1.2f, -1.2f}) {
        const engine::Vec3 shown =
            camera.worldToScreenPoint(middleOf(car) + t.rotation() * engine::Vec3{across, 0, along});
        const engine::Vec2 at{shown.x, shown.y};
        const bool onScreen = shown.z > 0 && at.x >= 0 && at.y >= 0 && at.x < static_cast<float>(m_rt.screen().width) &&
                              at.y < static_cast<float>(m_rt.screen().height);
        if (onScreen && !m_rt.system<ui::EventSystem>().elementAt(at)) return at;
      }
    return std::nullopt;
  }

  // Presses the slider where it shows `value`.
  void setSlider(const std::string& name, float value) {
    engine::SceneObject* o = m_rt.find(name);
    ui::Slider* slider = o ? o->getComponent<ui::Slider>() : nullptr;
    if (!slider) throw PlayError("no slider \"" + name + "\" on the screen");
    const auto r = slider->screenRect();
    const float t = std::clamp((value - slider->minValue) / (slider->maxValue - slider->minValue), 0.0f, 1.0f);
    m_player.tapAt({r.x + t * r.width, r.y + r.height / 2}, "\"" + name + "\"");
  }

  // The round runs until it ends and the car rests.
  Push finishPush(const char* flickStandIn) {
    if (!reach(GameState::round, flickStandIn, kDepartPatience)) {
      // The game is back to waiting for the car: the push did not count (a round end asked for
      // before it, when the game's car left the field, ends the round at its first frame). A
      // person puts the car back on the start zone and flicks again.
      if (m_player.state() == GameState::PutCarInPosition) {
        m_watchingCar = false;
        say("the game is waiting for the car again: the push did not count");
        return Push::NotCounted;
      }
      // The real car stayed on the zone: a person flicks it again, past what stopped it.
      if (m_options.mode == CarMode::Real && m_player.state() == GameState::wait) {
        m_watchingCar = false;
        ++m_stuckFlicks;
        say("the car did not leave the start zone: the push did not count");
        return Push::NotCounted;
      }
      m_player.expect(GameState::round, "the push");
    }
    m_stuckFlicks = 0;
    const bool ended = m_player.waitUntil(
        [&] {
          const bool carStill = m_options.mode == CarMode::Simulated || m_room.carAtRest();
          return m_player.state() != GameState::round && carStill;
        },
        m_options.pushTimeout);
    m_watchingCar = m_followCar = false;
    moment();  // when the push won the level, this is the win panel
    if (!ended) {
      say("the round did not end within " + seconds(m_options.pushTimeout) + " of the push");
      return Push::NeverEnded;
    }
    m_pushEndedInWin = m_player.state() == GameState::GameWin;
    return Push::Played;
  }

  engine::Runtime& m_rt;
  sim::Room& m_room;
  const AutoplayOptions& m_options;
  Replay* m_replay;
  std::ostream& m_progress;
  AutoplayResult& m_result;
  Player m_player;
  int m_stepsPerReplayFrame;
  long m_steps = 0;
  bool m_roomAttached = false;
  bool m_watchingCar = false;
  bool m_followCar = false;  // the hand keeps the phone on the real car
  int m_stuckFlicks = 0;     // flicks in a row that left the real car on the zone
  engine::Vec3 m_pushDirection = engine::Vec3::forward();
  bool m_pushEndedInWin = false;
  int m_misses = 0;
  int m_lastLevel = 0;
};

void writeSummary(const AutoplayOptions& options, const std::vector<LevelRecord>& levels) {
  const std::filesystem::path file = options.outDir / "summary.json";
  std::ofstream out(file);
  out << summaryJson(levels) << '\n';
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::string summaryJson(const std::vector<LevelRecord>& levels) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LevelRecord& r : levels)
    list.push_back({{"level", r.level},
                    {"mode", carModeName(r.mode)},
                    {"won", r.won},
                    {"pushes", r.pushes},
                    {"score", r.score},
                    {"stars", r.stars},
                    {"game_seconds", std::round(r.gameSeconds * 100) / 100},
                    {"detector_misses", r.detectorMisses},
                    {"replay", r.replay}});
  return nlohmann::ordered_json{{"levels", list}}.dump(2);
}

AutoplayResult runAutoplay(const AutoplayOptions& options, std::ostream& progress) {
  if (options.firstLevel < 1 || options.lastLevel < options.firstLevel)
    throw std::invalid_argument("levels must run from 1 upward, first to last");
  registerAllComponents();
  std::filesystem::create_directories(options.outDir);
  AutoplayResult result;

  // GL objects after the context and gone before it; the room outlives the runtime, whose AR
  // update reads it.
  std::optional<render::HeadlessGlContext> context;
  std::optional<render::Renderer> roomRenderer;
  std::optional<sim::RoomRenderer> pictures;
  if (options.writeReplays || options.mode == CarMode::Real) {  // else the room casts depth ray by ray
    context.emplace();
    roomRenderer.emplace();
    pictures.emplace(*roomRenderer);
  }
  std::optional<DepthOnly> depthOnly;
  auto room = sim::Room::load(options.assetsDir, options.room, options.seed);
  if (pictures && options.mode == CarMode::Simulated) {
    depthOnly.emplace(*pictures);
    room->setFrameSource(&*depthOnly);
  } else if (pictures) {
    room->setFrameSource(&*pictures);
  }
  {
    engine::Runtime rt(
        engine::RuntimeOptions{.assetsDir = options.assetsDir, .persistentDataDir = options.persistentDataDir});
    rt.random().seed(options.seed);
    rt.screen().width = options.screenWidth;
    rt.screen().height = options.screenHeight;
    installSystems(rt, options.services);
    for (const std::filesystem::path& file : options.levelFiles) addLevelFile(rt, file);
    rt.assets().load<SoGameStateManager>(kGameStateManagerAsset).isReal = options.mode == CarMode::Real;
    std::optional<Replay> replay;
    if (options.writeReplays) replay.emplace(rt, options);
    if (replay && depthOnly) replay->drawRoomBehind(*room, *pictures);
    Bot bot(rt, *room, options, replay ? &*replay : nullptr, progress, result);
    try {
      bot.start();
      for (int level = options.firstLevel; level <= options.lastLevel && result.failure.empty(); ++level) {
        result.levels.push_back(bot.play(level, result.failure));
        writeSummary(options, result.levels);
        if (result.failure.empty() && !result.levels.back().won && level < options.lastLevel) {
          result.failure = "level " + std::to_string(level) + " was not won, so level " + std::to_string(level + 1) +
                           " stays locked";
          break;
        }
      }
    } catch (const std::exception& e) {
      result.failure = e.what();
    }
    writeSummary(options, result.levels);
    result.gameSeconds = rt.time().time();
    result.log = rt.log().lines();
    room->setFrameSource(nullptr);
  }
  return result;
}

}  // namespace wreckroom
