/*
 * Plays one flick of the car in a simulated room through the real game and compares, frame by
 * frame, where the game thinks the car is with where it really is. planFlick() draws the phone's
 * place and the flick from a seed. The constructor runs the game up to the state in which the car
 * is placed; then flick() sets the car going and each next() advances game time by one step and
 * measures. The simulated room supplies both the camera pictures that the game sees and the truth
 * they are judged by. spreadOf() sums up the values of many frames.
 */
#include "app/tracking/TrackingRun.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "app/AllComponents.h"
#include "core/SoGameStateManager.h"
#include "core/UIManger.h"
#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/GlContext.h"
#include "platform/render/Renderer.h"
#include "platform/sim/Room.h"
#include "platform/sim/RoomRenderer.h"
#include "tracking/CpuImage_Simple.h"
#include "tracking/SsdSample.h"
#include "tracking/StationaryState.h"

namespace wreckroom::tracking {

namespace {

constexpr float kFrameTime = 1.0f / 30.0f;
constexpr float kPlaneTimeout = 15;
// Frames the car rests on its start before the flick: the collider is made and settles.
constexpr int kSettleFrames = 20;

// The room's pictures, blanked to a plain grey on request (a forced drop-out of the detector).
class BlankingSource : public sim::FrameSource {
 public:
  // Holds only a reference: the wrapped source must outlive this one.
  explicit BlankingSource(sim::FrameSource& pictures) : m_pictures(pictures) {}
  bool blank = false;

  void drawCameraImage(const sim::Room& room, const sim::Pose& pose, const sim::CameraIntrinsics& intrinsics,
                       std::span<std::uint8_t> rgba) override {
    if (!blank) return m_pictures.drawCameraImage(room, pose, intrinsics, rgba);
    // Every fourth byte is alpha and stays opaque. Depth pictures are not blanked, so a drop-out
    // takes away the colour picture alone.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : 128;
  }
  bool drawDepthImage(const sim::Room& room, const sim::Pose& pose, const sim::CameraIntrinsics& intrinsics,
                      std::span<float> depth) override {
    return m_pictures.drawDepthImage(room, pose, intrinsics, depth);
  }

 private:
  sim::FrameSource& m_pictures;
};

engine::Vec2 floorOf(engine::Vec3 p) { return {p.x, p.z}; }

}  // namespace

// The same room and seed give the same plan. The draws come from one generator, so adding,
// removing or reordering one changes all the values after it.
FlickPlan planFlick(const std::string& roomName, const std::filesystem::path& assetsDir, std::uint64_t seed) {
  const std::unique_ptr<sim::Room> room = sim::Room::load(assetsDir, roomName, seed);
  const sim::RoomDescription& d = room->description();
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 17);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

  FlickPlan plan;
  // The description gives the car's place on the floor in two coordinates; the second is z in the
  // room, where y is the height.
  plan.carStart = {d.car.position.x, 0, d.car.position.y};
  // The phone stands on the side of the room's default view, nearer or farther, a little turned.
  const engine::Vec3 fromCar = d.phone.position - plan.carStart;
  // An angle in radians from +z towards +x, turned by up to 0.5 (about 29 degrees) either way.
  const float bearing = std::atan2(fromCar.x, fromCar.z) + uniform(-0.5f, 0.5f);
  const float across = uniform(0.45f, 1.2f), height = uniform(0.3f, 0.9f);
  plan.phonePosition = plan.carStart + engine::Vec3{std::sin(bearing) * across, height, std::cos(bearing) * across};
  // Flicked away from the phone, to either side of straight on, slowly enough to stay in view.
  const float away = bearing * engine::kRadToDeg + 180;
  // In degrees, unlike the bearing: a phone at bearing 0 gives 180, and the car leaves between 145
  // and 215.
  plan.heading = away + uniform(-35, 35);
  plan.speed = uniform(0.35f, 0.8f);
  // The distance at which rolling resistance has used up the speed, v * v / (2 * g * c). At a
  // speed of 0.8 and a resistance of 0.05 that is 0.64 / 0.981, about 0.65. The phone then looks
  // at a point half that way, and never more than 0.4 ahead of the start.
  const float roll = plan.speed * plan.speed / (2 * 9.81f * d.floor.rollingResistance);
  const engine::Vec3 forward = sim::yawRotation(plan.heading) * engine::Vec3::forward();
  plan.lookAt = plan.carStart + forward * std::min(roll, 0.8f) * 0.5f;
  return plan;
}

// The error as a share of the phone's distance to the car: an estimate off by 0.03 and 0.04 is
// 0.05 away, which at a distance of 2 gives 0.025. Empty when the game has no estimate or the
// distance is not positive.
std::optional<float> TrackedFrame::errorTo(engine::Vec2 point) const {
  if (!estimate || distance <= 0) return std::nullopt;
  const engine::Vec2 e = *estimate - point;
  return std::sqrt(e.x * e.x + e.y * e.y) / distance;
}

// The order of the members matters. The picture source wraps the room renderer, which is built on
// the renderer, and the subscription, whose handler writes to this object, is declared after the
// runtime and so ends before it.
struct TrackingRun::Impl {
  explicit Impl(const TrackingRunOptions& o)
      : options(o), plan(planFlick(o.room, o.assetsDir, o.seed)), pictures(renderer), source(pictures) {}

  TrackingRunOptions options;
  FlickPlan plan;
  render::HeadlessGlContext context;
  render::Renderer renderer;
  sim::RoomRenderer pictures;
  BlankingSource source;
  std::unique_ptr<sim::Room> room;  // outlives the runtime, whose AR update reads it
  std::unique_ptr<engine::Runtime> rt;
  SsdSample* detector = nullptr;
  CpuImage_Simple* feed = nullptr;
  engine::SceneObject* arCamera = nullptr;
  engine::ScopedSubscription events;
  // missed means something only while processed is true; step() clears processed alone.
  bool processed = false, missed = false;
  int frame = 0;
  int restedFrames = 0;

  // Clearing the flag first makes it tell whether the detector reported a result since this step
  // began, rather than at some earlier one.
  void step() {
    processed = false;
    rt->step(kFrameTime);
  }
  UIManger& controller() {
    auto* c = rt->findObjectOfType<UIManger>(true);
    if (!c) throw std::runtime_error("no round flow controller in the main menu");
    return *c;
  }
  // Looks at the error lines the log holds and reports the first, which is most likely the cause
  // of the others.
  void failOnErrors(const std::string& when) {
    const std::vector<std::string> errors = rt->log().lines(engine::LogKind::Error);
    if (!errors.empty()) throw std::runtime_error("the game logged an error " + when + ": " + errors.front());
  }

  // Brings the game to the moment before the flick: menu, plane scan, level placement, car
  // placement. The car and the phone are set before the first step, and the phone is held without
  // tremor, so the view stays still for the whole run.
  void start() {
    registerAllComponents();
    rt = std::make_unique<engine::Runtime>(
        engine::RuntimeOptions{.assetsDir = options.assetsDir, .persistentDataDir = options.persistentDataDir});
    installSystems(*rt, {});
    room = sim::Room::load(options.assetsDir, options.room, options.seed);
    room->phone().setTremor(sim::Tremor::none());
    room->placeCar({plan.carStart, sim::yawRotation(plan.heading)});
    room->phone().setPose(sim::lookAt(plan.phonePosition, plan.lookAt));
    room->setFrameSource(&source);

    rt->loadScene("MainMenu");
    step();
    controller().changeGameState(GameState::ScanPlane);  // as the play button does
    step();
    step();
    detector = rt->findObjectOfType<SsdSample>(true);
    feed = rt->findObjectOfType<CpuImage_Simple>(true);
    engine::SceneObject* origin = rt->find("AR Session Origin");
    if (!detector || !feed || !origin)
      throw std::runtime_error("the game scene has no detector, camera feed or AR session origin");
    if (!options.model.empty()) detector->fileName = options.model;
    // The detector reports misses through this event too, so the handler keeps apart that a
    // picture was processed and that a car was found in it.
    events = detector->Position3DCalculated.add([this](SsdSample&, const On3DPositionCalculatedEventArgs& e) {
      processed = true;
      missed = e.detectionMissed;
    });
    arCamera = origin->getComponent<ar::ArSessionOrigin>()->camera.getOrNull();
    if (!arCamera) throw std::runtime_error("the AR session origin has no camera");
    ar::attachRoom(*rt, *room);
    const SoGameStateManager& store = rt->assets().load<SoGameStateManager>(kGameStateManagerAsset);
    // The game itself moves to this state while it is stepped. The limit counts game time, not
    // real time: 15 seconds at 1/30 each are about 450 steps.
    for (float t = 0; store.gameState != GameState::PositionAndRotateLevel; t += kFrameTime) {
      if (t > kPlaneTimeout) throw std::runtime_error("the game found no plane in " + options.room);
      step();
    }
    controller().changeGameState(GameState::PutCarInPosition);
    for (int i = 0; i < kSettleFrames; ++i) step();
    failOnErrors("before the flick");
  }

  // World (the engine's) to the room's floor frame, through the AR camera's pose now.
  engine::Vec3 worldToRoom(engine::Vec3 world) const {
    const sim::Pose phone = room->cameraPose();
    const engine::Vec3 fw = arCamera->transform().rotation() * engine::Vec3::forward();
    const engine::Vec3 fr = phone.rotation * engine::Vec3::forward();
    // The two frames are taken to differ by a turn about the vertical, a shift and a scale. The
    // turn is the difference between the headings of the same camera in both, so the camera must
    // not look straight up or down, where a heading is undefined.
    const float yaw = std::atan2(fr.x, fr.z) - std::atan2(fw.x, fw.z);
    const float scale = rt->findObjectOfType<ar::ArSessionOrigin>()->scale();
    // At a scale of 10, a point 20 units from the AR camera lies 2 from the phone in the room.
    const engine::Vec3 local = (world - arCamera->transform().position()) * (1 / scale);
    return phone.position + sim::yawRotation(yaw * engine::kRadToDeg) * local;
  }

  // Reads the state as the last step left it. Call it once a step: each call adds to restedFrames
  // or resets it.
  TrackedFrame measure() {
    TrackedFrame f;
    f.frame = frame;
    f.time = room->time();
    f.dropped = source.blank;
    f.detected = processed && !missed;
    if (processed && detector->ssd) f.score = SsdSample::GetBestResult(detector->ssd->GetResults()).score;
    const sim::Pose phone = room->cameraPose();
    const sim::CameraIntrinsics& lens = room->cameraIntrinsics();
    const engine::Vec3 car = room->carPose().position;
    f.truth = floorOf(car);
    f.distance = engine::distance(phone.position, car);
    restedFrames = room->carAtRest() ? restedFrames + 1 : 0;
    f.carStoppedTrue = room->carAtRest();
    // Stands when the car has no box in view or the ray below does not meet the floor.
    f.ideal = f.truth;
    f.carSpeed = room->carVelocity().length();
    const sim::CarView view = room->carView(phone, lens);
    f.visibleShare = view.visibleShare;
    if (view.box) {
      // The true box in the same pixels as the detected one: origin bottom-left.
      f.trueBox = std::array<float, 4>{view.box->left, lens.height - view.box->bottom, view.box->right - view.box->left,
                                       view.box->bottom - view.box->top};
      const engine::Vec3 ray = phone.rotation * lens.unproject({(view.box->left + view.box->right) / 2,
                                                                (view.box->top + view.box->bottom) / 2});
      // Where the middle of the true box meets the floor, that is, the best that placing the car
      // by its box centre can give. From a height of 0.6, a ray with y = -0.3 is stretched by 2 to
      // reach y = 0.
      if (ray.y < 0) f.ideal = floorOf(phone.position + ray * (-phone.position.y / ray.y));
    }
    const engine::Screen& screen = rt->screen();
    const render::DisplayMapping display(lens.width, lens.height, screen.width, screen.height, screen.orientation);
    if (const auto at = lens.project(phone.inverseApply(car))) f.truthPixel = engine::Vec2{at->x, lens.height - at->y};
    // The game's estimate is the place of the object tagged "Player"; without one, the estimate
    // and its pixel stay empty.
    if (engine::SceneObject* collider = rt->findWithTag("Player")) {
      const engine::Vec3 world = collider->transform().position();
      f.estimate = floorOf(worldToRoom(world));
      if (auto* stationary = collider->getComponent<StationaryState>()) f.carStoppedEstimate = stationary->IsCarStopped;
      const engine::Vec3 onScreen = arCamera->getComponent<render::Camera>()->worldToScreenPoint(world);
      if (onScreen.z > 0) f.colliderPixel = display.screenToCamera({onScreen.x, onScreen.y});
    }
    if (f.detected) {
      if (ui::Text* box = detector->frames[0].getOrNull()) {
        const ui::Rect r = box->screenRect();
        const engine::Vec2 a = display.screenToCamera({r.x, r.y}),
                           b = display.screenToCamera({r.x + r.width, r.y + r.height});
        // The mapping may turn or flip the corners, so either can be the lower one: (300, 200) and
        // (100, 250) give x 100, y 200, width 200 and height 50.
        f.box = std::array<float, 4>{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
      }
    }
    return f;
  }
};

TrackingRun::TrackingRun(const TrackingRunOptions& options) : m(std::make_unique<Impl>(options)) { m->start(); }

TrackingRun::~TrackingRun() = default;

const FlickPlan& TrackingRun::plan() const { return m->plan; }

// Frame 0 is measured without a step: the car has its speed but has not moved, and the detector's
// result is that of the step before.
TrackedFrame TrackingRun::flick() {
  m->room->flick(sim::yawRotation(m->plan.heading) * engine::Vec3::forward(), m->plan.speed);
  m->frame = 0;
  return m->measure();
}

TrackedFrame TrackingRun::next() {
  ++m->frame;
  // Set before the step, so that the picture drawn in it is the blanked one. Steps count from 1,
  // so a 0 among the dropped frames has no effect.
  m->source.blank = m->options.dropFrames.contains(m->frame);
  m->step();
  m->failOnErrors("at frame " + std::to_string(m->frame));
  return m->measure();
}

// Counts measured frames in a row; one frame in motion starts the count again.
bool TrackingRun::restedFor(int frames) const { return m->restedFrames >= frames; }

// The picture belongs to the camera feed, not to the caller.
const render::Texture2D* TrackingRun::picture() const { return m->feed->m_CameraTexture.get(); }

std::vector<std::string> TrackingRun::log() const { return m->rt->log().lines(); }

engine::Runtime& TrackingRun::runtime() { return *m->rt; }

// Takes a copy because it sorts. With no values, only the count is set.
Spread spreadOf(std::vector<double> values) {
  Spread s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  // The nearest rank, with no interpolation: of 30 values, 28.5 rounds up to the 29th, index 28.
  // For 10 values or fewer it is the largest.
  s.p95 = values[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1];
  return s;
}

}  // namespace wreckroom::tracking
