#include "platform/sim/RoomRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine/Error.h"
#include "platform/render/Mesh.h"
#include "platform/sim/ToyCar.h"

namespace sim {

namespace {

constexpr float kFarClip = 50;  // metres: farther than any room
constexpr int kRoundSegments = 24;
// Shadows lie this far above the surface they fall on (metres), clear of its depth.
constexpr float kShadowLift = 0.0008f;
// Clutter and furniture standing this close to the floor cast a contact shadow.
constexpr float kOnTheFloor = 0.01f;

// How a pattern's texture covers a surface: the texture spans `across` × `along` pattern sizes
// (board widths, tile edges, fibre scales). Wood: two planks of six board widths in a row, four
// rows; tiles: four by four; carpet and fabric: four texels a fibre.
struct PatternLook {
  render::TexturePattern pattern;
  float across, along;
  int size;
};

PatternLook lookOf(Pattern pattern) {
  switch (pattern) {
    case Pattern::Wood:
      return {render::TexturePattern::Wood, 12, 4, 512};
    case Pattern::Tiles:
      return {render::TexturePattern::Tiles, 4, 4, 512};
    case Pattern::Carpet:
      return {render::TexturePattern::Carpet, 64, 64, 256};
    case Pattern::Concrete:
      return {render::TexturePattern::Concrete, 20, 20, 512};
    case Pattern::Fabric:
      return {render::TexturePattern::Carpet, 16, 16, 256};
    case Pattern::Plain:
      break;
  }
  return {render::TexturePattern::Checker, 1, 1, 8};
}

render::SurfaceMaterial surfaceOf(const Material& m) {
  render::SurfaceMaterial s;
  if (!m.textured()) {
    s.color = {m.color.r, m.color.g, m.color.b, 1};
    return s;
  }
  const PatternLook look = lookOf(m.pattern);
  s.texture = render::ProceduralTexture{look.pattern, m.seed, look.size, {m.color, m.accent}};
  s.tiling = {1 / (look.across * m.patternSize), 1 / (look.along * m.patternSize)};
  return s;
}

// A camera meters the light and opens up in a dim room, though not all the way: a dim room still
// looks dim. The gain that takes a lit floor toward a fixed brightness, softened.
float meteredGain(const LightDescription& light) {
  const float floorFacing = std::max(0.0f, -light.direction.normalized().y);
  const float onFloor = light.ambient + light.intensity * floorFacing;
  return std::pow(0.9f / std::max(onFloor, 0.05f), 0.6f);
}

render::Lighting lightingOf(const LightDescription& light) {
  const float gain = meteredGain(light);
  render::Lighting l;
  l.direction = light.direction;
  l.color = light.color;
  l.intensity = light.intensity * gain;
  const float ambient = light.ambient * gain;
  l.ambient = {light.color.r * ambient, light.color.g * ambient, light.color.b * ambient, 1};
  return l;
}

render::Matrix4x4 modelOf(const Pose& pose) {
  return render::Matrix4x4::TRS(pose.position, pose.rotation, Vec3::one());
}

// A shape's mesh in metres, its texture coordinates in metres along its surfaces, so that every
// face shows the pattern at the same scale.
render::MeshData shapeMesh(ShapeKind kind, Vec3 size) {
  render::MeshData data;
  switch (kind) {
    case ShapeKind::Box:
      data = render::buildMesh(render::MeshShape::box(Vec3::one()));
      break;
    case ShapeKind::Cylinder:
      data = render::buildMesh(render::MeshShape::cylinder(0.5f, 1, kRoundSegments));
      break;
    case ShapeKind::Sphere:
      data = render::buildMesh(render::MeshShape::sphere(0.5f, kRoundSegments));
      break;
  }
  const float girth = engine::kPi * (size.x + size.z) / 2;
  for (render::Vertex& v : data.vertices) {
    const Vec3 n = v.normal;
    v.position = {v.position.x * size.x, v.position.y * size.y, v.position.z * size.z};
    v.normal = Vec3{n.x / size.x, n.y / size.y, n.z / size.z}.normalized();
    const Vec3 p = v.position;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (kind == ShapeKind::Sphere)
      v.uv = {v.uv.x * girth, v.uv.y * girth / 2};
    else if (ay >= ax && ay >= az)
      v.uv = {p.x, p.z};
    else if (kind == ShapeKind::Cylinder)
      v.uv = {v.uv.x * girth, p.y};
    else if (ax >= az)
      v.uv = {p.z, p.y};
    else
      v.uv = {p.x, p.y};
  }
  return data;
}

// A soft dark blot, opaque in the middle, clear at the edges.
std::shared_ptr<const render::Texture2D> makeShadowTexture() {
  constexpr int kSize = 64;
  auto texture = std::make_shared<render::Texture2D>(kSize, kSize);
  std::uint8_t* p = texture->rawTextureData().data();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x, p += 4) {
      const float u = std::fabs((static_cast<float>(x) + 0.5f) / kSize * 2 - 1);
      const float v = std::fabs((static_cast<float>(y) + 0.5f) / kSize * 2 - 1);
      const float r = std::pow(u * u * u * u + v * v * v * v, 0.25f);
      const float t = std::clamp((r - 0.45f) / 0.55f, 0.0f, 1.0f);
      const float alpha = 1 - t * t * (3 - 2 * t);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
  texture->apply();
  return texture;
}

}  // namespace

render::CameraIntrinsics renderIntrinsics(const CameraIntrinsics& sensor) {
  return {sensor.fx, sensor.fy, sensor.cx, static_cast<float>(sensor.height) - sensor.cy, sensor.width, sensor.height};
}

render::CameraView sensorView(const Pose& sensorPose, const CameraIntrinsics& intrinsics) {
  return {sensorPose.position, sensorPose.rotation, renderIntrinsics(intrinsics), RoomRenderer::kNearClip, kFarClip};
}

render::CameraView screenView(const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                              const render::DisplayMapping& mapping) {
  return {sensorPose.position, sensorPose.rotation * mapping.sensorRotation().inverse(),
          mapping.displayIntrinsics(renderIntrinsics(intrinsics)), RoomRenderer::kNearClip, kFarClip};
}

RoomRenderer::RoomRenderer(render::Renderer& renderer) : m_renderer(renderer), m_shadowTexture(makeShadowTexture()) {}

RoomRenderer::~RoomRenderer() = default;

const render::Mesh& RoomRenderer::meshOf(const Shape& shape) {
  const MeshKey key{static_cast<int>(shape.kind), shape.size.x, shape.size.y, shape.size.z};
  render::Mesh& mesh = m_meshes[key];
  if (!mesh) mesh = std::make_shared<const render::MeshData>(shapeMesh(shape.kind, shape.size));
  return mesh;
}

void RoomRenderer::addShadow(render::Scene3D& scene, const Pose& footprint, engine::Vec2 size, float height,
                             const LightDescription& light) {
  const Vec3 toFloor = light.direction.normalized();
  if (toFloor.y > -0.1f) return;
  // The light's share of what lights the floor is what the shadow takes away.
  const float direct = light.intensity * -toFloor.y;
  const float darkness = 0.75f * direct / (direct + light.ambient);
  const float soft = std::min(0.5f * height, 0.1f);
  // Shifted away from the light by half the object's height.
  const Vec3 shift = Vec3{toFloor.x, 0, toFloor.z} * (0.5f * height / -toFloor.y);
  render::SurfaceMaterial blot;
  blot.color = {0, 0, 0, darkness};
  blot.lit = false;
  blot.texture = m_shadowTexture;
  const Vec3 at{footprint.position.x + shift.x, kShadowLift, footprint.position.z + shift.z};
  scene.items.push_back({render::sharedMesh(render::MeshShape::plane({1, 1})),
                         render::Matrix4x4::TRS(at, footprint.rotation, {size.x + 2 * soft, 1, size.y + 2 * soft}),
                         std::move(blot)});
}

render::Scene3D RoomRenderer::scene(const Room& room, Vec3 eye) {
  const LightDescription& light = room.description().light;
  render::Scene3D scene;
  scene.lighting = lightingOf(light);
  // Nearest first, the floor and walls last: the rasteriser skips what is hidden before shading it.
  std::vector<Shape> shapes = room.shapes();
  const auto rank = [&](const Shape& s) {
    const bool enclosing = s.role == ShapeRole::Floor || s.role == ShapeRole::Wall;
    return std::pair{enclosing, (s.pose.position - eye).sqrLength()};
  };
  std::sort(shapes.begin(), shapes.end(), [&](const Shape& a, const Shape& b) { return rank(a) < rank(b); });
  for (const Shape& shape : shapes) {
    scene.items.push_back({meshOf(shape), modelOf(shape.pose), surfaceOf(shape.material)});
    const bool standing = shape.role == ShapeRole::Distractor || shape.role == ShapeRole::Furniture;
    if (standing && shape.pose.position.y - shape.size.y / 2 < kOnTheFloor)
      addShadow(scene, shape.pose, {shape.size.x, shape.size.z}, shape.size.y, light);
  }
  addShadow(scene, room.carPose(), {ToyCarGeometry::kWidth, ToyCarGeometry::kLength}, ToyCarGeometry::kHeight, light);
  return scene;
}

render::OffscreenTarget& RoomRenderer::target(std::unique_ptr<render::OffscreenTarget>& slot, int width, int height,
                                              render::OffscreenTarget::Contents contents) {
  if (!slot || slot->width() != width || slot->height() != height)
    slot = std::make_unique<render::OffscreenTarget>(width, height, contents);
  return *slot;
}

void RoomRenderer::drawCameraImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                                   std::span<std::uint8_t> rgba) {
  const auto bytes = static_cast<std::size_t>(intrinsics.width) * static_cast<std::size_t>(intrinsics.height) * 4;
  if (rgba.size() < bytes)
    throw engine::EngineError("a camera picture needs " + std::to_string(bytes) + " bytes, the buffer holds " +
                              std::to_string(rgba.size()));
  render::OffscreenTarget& frame =
      target(m_colorTarget, intrinsics.width, intrinsics.height, render::OffscreenTarget::Contents::Color);
  draw(room, sensorView(sensorPose, intrinsics), frame, true);
  m_color.resize(static_cast<std::size_t>(intrinsics.width) * static_cast<std::size_t>(intrinsics.height));
  frame.readColor(m_color);
  std::memcpy(rgba.data(), m_color.data(), m_color.size() * sizeof(render::Color32));
  applyCameraEffects(m_effects, m_pictures++, intrinsics.width, intrinsics.height, rgba);
}

void RoomRenderer::drawView(const Room& room, const render::CameraView& view, render::FrameTarget& target) {
  draw(room, view, target, false);
}

void RoomRenderer::draw(const Room& room, const render::CameraView& view, render::FrameTarget& target,
                        bool flipRows) {
  // Above the walls there is a ceiling the room does not model: a dim, even grey.
  const engine::Color wall = room.description().walls.material.color;
  const float shade = 0.55f * meteredGain(room.description().light) * room.description().light.ambient;
  m_renderer.draw(target, view, scene(room, view.position),
                  {.background = {wall.r * shade, wall.g * shade, wall.b * shade, 1}, .flipRows = flipRows});
}

const render::Mesh& RoomRenderer::stillRoomMesh(const RoomScene& scene) {
  const auto sameGeometry = [](const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.size == b.size && a.pose.position == b.pose.position &&
           a.pose.rotation == b.pose.rotation;
  };
  if (m_stillRoom && std::equal(scene.shapes().begin(), scene.shapes().end(), m_stillRoomShapes.begin(),
                                m_stillRoomShapes.end(), sameGeometry))
    return m_stillRoom;
  auto merged = std::make_shared<render::MeshData>();
  for (const Shape& shape : scene.shapes()) {
    const render::MeshData& part = *meshOf(shape);
    const render::Matrix4x4 model = modelOf(shape.pose);
    const auto first = static_cast<std::uint32_t>(merged->vertices.size());
    for (render::Vertex v : part.vertices) {
      v.position = model.multiplyPoint3x4(v.position);
      merged->vertices.push_back(v);
    }
    for (std::uint32_t i : part.indices) merged->indices.push_back(first + i);
  }
  m_stillRoom = std::move(merged);
  m_stillRoomShapes = scene.shapes();
  return m_stillRoom;
}

bool RoomRenderer::drawDepthImage(const Room& room, const Pose& sensorPose, const CameraIntrinsics& intrinsics,
                                  std::span<float> depth) {
  render::OffscreenTarget& image =
      target(m_depthTarget, intrinsics.width, intrinsics.height, render::OffscreenTarget::Contents::Depth);
  // Depth needs no looks: the still room as one mesh, then the car's parts where it stands. A
  // software rasteriser pays for every draw.
  render::Scene3D shapes;
  shapes.items.push_back({stillRoomMesh(room.scene()), render::Matrix4x4::identity(), {}});
  for (const Shape& part : ToyCarGeometry::partsAt(room.carPose()))
    shapes.items.push_back({meshOf(part), modelOf(part.pose), {}});
  m_renderer.draw(image, sensorView(sensorPose, intrinsics), shapes, {.flipRows = true});
  image.readDepth(depth);
  for (float& d : depth)
    if (!(d <= Room::kDepthRange)) d = 0;
  return true;
}

}  // namespace sim
