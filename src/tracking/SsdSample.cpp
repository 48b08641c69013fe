/*
 * Finds the car in camera pictures and publishes where it is on screen. At start the model, the
 * box element and the labels are loaded independently, and a failure in one leaves a warning and
 * the others working. Each Inference call then sets the turn for the current screen orientation,
 * runs the model, takes the best result, updates the box and the missed flag, and raises the event
 * last, so listeners see the state of the same picture.
 */
#include "tracking/SsdSample.h"

#include <filesystem>

#include "tracking/LabelMap.h"

namespace wreckroom {

void SsdSample::start() {
  const engine::Files& files = runtime().files();
  const std::string modelPath = (std::filesystem::path(files.streamingAssetsPath()) / fileName).string();
  try {
    ssd = std::make_unique<SSD>(files, log(), modelPath);
  } catch (const std::exception& e) {
    // Without a model the game goes on with no detections; saying so once is enough.
    warning("no detections, the model " + modelPath + " cannot be used: " + e.what());
  }
  if (framePrefab && Canvas) {
    engine::SceneObject& box =
        runtime().instantiate(*framePrefab.value, engine::Vec3::zero(), engine::Quat::identity(), &Canvas->object());
    frames[0] = box.getComponent<ui::Text>();
    if (!frames[0]) warning("the box element's template has no Text");
  } else {
    warning(framePrefab ? "no Canvas for the box element" : "no framePrefab for the box element");
  }
  if (!labelMap.empty()) {
    const engine::WholeFileResult text =
        files.requestWholeFile((std::filesystem::path(files.streamingAssetsPath()) / labelMap).string());
    if (text.ok)
      labels = splitLabelMap(std::string(text.bytes.begin(), text.bytes.end()));
    else
      warning("the label map cannot be read: " + text.error);
  }
  // Taken from the predictor once, so that Inference changes only the aspect mode, turn and flips
  // and hands the other settings back as they were.
  if (ssd) resizeOptions = ssd->ResizeOptions();
}

void SsdSample::onDestroyed() {
  if (ssd) ssd->Dispose();
  ssd.reset();
}

void SsdSample::Inference(const render::Texture2D* CameraImage) {
  // A skipped frame also raises no event, so listeners that count events, such as StationaryState,
  // advance at the slower rate.
  if (isSavingPerformance && time().frameCount() % 2 == 0) return;
  if (!ssd) {
    if (!m_reportedNoModel) log().write("ssd is null ");
    m_reportedNoModel = true;
    return;
  }
  if (!CameraImage) return;
  resizeOptions.aspectMode = AspectMode::None;
  applyOrientation(*CameraImage);
  ssd->ResizeOptions(resizeOptions);
  ssd->Invoke(*CameraImage);
  const SSD::Result best = GetBestResult(ssd->GetResults());
  // Without a box element the missed flag is still kept up to date, but centerOfBB is not, because
  // it is derived from the element's placed position.
  if (ui::Text* frame = frames[0].getOrNull())
    SetFrame(*frame, best, camImg2ScreenRatio);
  else
    detectionMissed = best.score < scoreThreshold;
  if (Position3DCalculated.empty()) return;
  const On3DPositionCalculatedEventArgs args{.detectionMissed = detectionMissed};
  Position3DCalculated.raise(*this, args);
}

void SsdSample::applyOrientation(const render::Texture2D& picture) {
  const std::int32_t camW = picture.width(), camH = picture.height();
  const engine::Screen& screen = runtime().screen();
  const std::int32_t resW = screen.width, resH = screen.height;
  auto set = [&](float degrees, bool flip, engine::Vec2 ratio) {
    resizeOptions.rotationDegree = degrees;
    resizeOptions.flipX = flip;
    resizeOptions.flipY = flip;
    camImg2ScreenRatio = ratio;
  };
  // Integer arithmetic, so the product must come before the division: a 640 x 480 picture on a
  // 1080 x 2400 portrait screen gives 480 * 2400 / 640 = 1800 wide and 2400 high, whereas 480 /
  // 640 first would give 0.
  const engine::Vec2 portrait{static_cast<float>(camH * resH / camW), static_cast<float>(resH)};
  const engine::Vec2 landscape{static_cast<float>(resW), static_cast<float>(camH * resW / camW)};
  switch (screen.orientation) {
    case engine::ScreenOrientation::Portrait:
      set(90, false, portrait);
      break;
    case engine::ScreenOrientation::PortraitUpsideDown:
      set(90, true, portrait);
      break;
    case engine::ScreenOrientation::LandscapeRight:
      set(0, false, landscape);
      break;
    case engine::ScreenOrientation::LandscapeLeft:
      set(0, true, landscape);
      break;
    // Any other orientation keeps the turn, flips and on-screen size last set, and detection goes
    // on with them.
    default:
      log().write("You crazy? Dont you know how to hold a phone?");
  }
}

SSD::Result SsdSample::GetBestResult(const std::array<SSD::Result, 10>& results) {
  SSD::Result best = results[0];
  for (const SSD::Result& r : results)
    if (r.score > best.score) best = r;
  return best;
}

void SsdSample::SetFrame(ui::Text& frame, const SSD::Result& result, engine::Vec2 size) {
  // A score equal to the threshold counts as a detection. Below it the function leaves early,
  // which is what keeps the last centerOfBB.
  if (result.score < scoreThreshold) {
    frame.object().setActive(false);
    detectionMissed = true;
    return;
  }
  frame.object().setActive(true);
  detectionMissed = false;
  frame.text = std::to_string(static_cast<std::int32_t>(result.score * 100)) + "%";
  const float sx = size.x, sy = size.y;
  const render::Rect& r = result.rect;
  // Results count from the picture's corner but the element is anchored at the canvas centre,
  // hence the half size taken off: with sx = 1000, x = 0.1 lands at 100 - 500 = -400.
  frame.setAnchoredPosition({sx * r.x - sx * 0.5f, sy * r.y - sy * 0.5f});
  frame.setSizeDelta({sx * r.width, sy * r.height});
  const engine::Vec3 p = frame.worldPosition();
  const engine::Vec2 s = frame.size();
  // The element's position is its top-left corner, so the centre lies half a width right and half
  // a height down: corner (100, 800) with size 400 x 200 gives (300, 700).
  centerOfBB = {p.x + s.x * 0.5f, p.y - s.y * 0.5f};
  // Visibility is applied last, after the centre has been worked out, so hiding the box with
  // ToggleBB does not stop centerOfBB from being updated.
  frame.object().setActive(isBBvisible);
}

std::string SsdSample::GetLabelName(std::int32_t id) const { return labelName(labels, id); }

}  // namespace wreckroom
