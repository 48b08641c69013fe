/*
 * Turns the child boxes of an object into chunks held together, and to the ground, by breakable
 * links. The first enable builds chunks and links; joints in the physics world exist only while
 * the component is enabled, whereas a link's `broken` flag lasts. Breaks come from the world,
 * collected every fixed update, or from a blast through breakOverloadedLinks(), and either way
 * regroup() then works out the collision groups anew. Links refer to chunks by index, so m_chunks
 * must keep its order.
 */
#include "platform/destruction/Connectivity.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

#include "platform/destruction/ChunkLayout.h"
#include "platform/destruction/Resting.h"
#include "platform/engine/Error.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/World.h"

namespace destruction {

using engine::Quat;
using engine::Vec3;

namespace {

// A wall of links is a stiff chain: with the world's ten iterations it keeps swaying after a blow
// under a centimetre-scale gravity, and the sway breaks it.
constexpr int kLinkSolverIterations = 20;

float absDot(Vec3 a, Vec3 b) { return std::abs(engine::dot(a, b)); }

// A chunk's box as seen in the structure's frame (the box around it, should it be turned).
ChunkBox boxIn(const engine::Transform& frame, const physics::BoxCollider& box) {
  // Only rotation and position are undone, not scale, so the layout stays in world units; join()
  // maps link points back in the same way.
  const Quat toFrame = frame.rotation().inverse();
  const Vec3 centre = toFrame * (box.transform().transformPoint(box.center) - frame.position());
  const Quat turn = toFrame * box.transform().rotation();
  const Vec3 h = box.shapeSpec().halfExtents;
  const Vec3 x = turn * Vec3::right() * h.x, y = turn * Vec3::up() * h.y, z = turn * Vec3::forward() * h.z;
  // Along each axis, the half-size is the sum of what the three turned half-edges reach. A box
  // with half-extents 1 in x and 2 in z, turned a quarter about y, gets 2 in x and 1 in z.
  const Vec3 e{absDot(x, Vec3::right()) + absDot(y, Vec3::right()) + absDot(z, Vec3::right()),
               absDot(x, Vec3::up()) + absDot(y, Vec3::up()) + absDot(z, Vec3::up()),
               absDot(x, Vec3::forward()) + absDot(y, Vec3::forward()) + absDot(z, Vec3::forward())};
  return {centre - e, centre + e};
}

float volume(const ChunkBox& b) {
  const Vec3 s = b.max - b.min;
  return s.x * s.y * s.z;
}

// Union-find over the chunks and the ground, the last node; unions put the larger root on top,
// so the ground stays a root.
int root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

// Enabling again keeps the earlier damage: only links not yet broken get a new joint.
void Connectivity::onEnable() {
  if (!m_built) build();
  for (Link& link : m_links)
    if (!link.broken) join(link);
  regroup();
}

void Connectivity::onDisable() {
  // Must come before the joints go: with joint 0 a link counts as holding, so a break not yet
  // collected would be forgotten.
  collectBreaks();
  physics::World* world = runtime().findSystem<physics::World>();
  for (Link& link : m_links) {
    if (world && link.joint) world->removeJoint(link.joint);
    link.joint = 0;
  }
}

void Connectivity::fixedUpdate() {
  if (collectBreaks()) regroup();
}

void Connectivity::build() {
  std::vector<engine::SceneObject*> objects;
  std::vector<ChunkBox> layout;
  for (engine::SceneObject* child : object().children()) {
    if (const auto* box = child->getComponent<physics::BoxCollider>()) {
      objects.push_back(child);
      layout.push_back(boxIn(transform(), *box));
    }
  }
  std::vector<int> anchorChunks;
  for (const auto& anchor : anchors) {
    const auto it = std::find(objects.begin(), objects.end(), anchor.getOrNull());
    if (it == objects.end())
      throw engine::EngineError("an anchor of '" + object().name() + "' is not one of its chunks");
    anchorChunks.push_back(static_cast<int>(it - objects.begin()));
  }
  // With no anchors named, the structure stands on its lowest chunks.
  if (anchors.empty()) anchorChunks = lowestChunks(layout, contactGap);
  // Set after the anchor check, so a build that throws there is tried again at the next enable.
  m_built = true;

  float totalVolume = 0;
  for (const ChunkBox& b : layout) totalVolume += volume(b);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto* body = objects[i]->getComponent<physics::Rigidbody>();
    if (!body) {
      body = &objects[i]->addComponent<physics::Rigidbody>();
      // Mass is shared out by volume: 100 over chunks of volume 1 and 3 gives 25 and 75. A chunk
      // that brings its own body keeps that body's mass.
      body->mass = totalVolume > 0 ? mass * volume(layout[i]) / totalVolume : mass / objects.size();
    }
    m_chunks.emplace_back(body);
  }

  // Strengths are drawn in link order, so the same seed and layout give the same ones; adding a
  // chunk can shift the draws of later links.
  std::mt19937 random(static_cast<std::uint32_t>(seed));
  const auto varied = [&](float strength) {
    if (strengthVariation <= 0) return strength;
    const float u = static_cast<float>(random()) / 4294967296.0f;  // [0, 1)
    // With a variation of 0.2, u = 0.75 gives 1.1 times the strength.
    return strength * (1 + strengthVariation * (2 * u - 1));
  };
  for (const ChunkContact& c : touchingChunks(layout, contactGap))
    m_links.push_back({c.a, c.b, c.point, c.reach, varied(linkStrength)});
  for (int i : anchorChunks) {
    const ChunkBox& b = layout[i];
    const Vec3 bottom{(b.min.x + b.max.x) / 2, b.min.y, (b.min.z + b.max.z) / 2};
    // -1 as the second chunk stands for the ground.
    m_links.push_back({i, -1, bottom, std::max(b.max.x - b.min.x, b.max.z - b.min.z) / 2, varied(anchorStrength)});
  }

  physics::World& world = runtime().system<physics::World>();
  m_group = world.newCollisionGroup();
  for (const auto& chunk : m_chunks) {
    chunk->sleepSpeed = restingSpeed(world);
    chunk->sleep();
  }
}

void Connectivity::join(Link& link) {
  physics::Rigidbody* a = m_chunks[link.a].getOrNull();
  physics::Rigidbody* b = link.b >= 0 ? m_chunks[link.b].getOrNull() : nullptr;
  // A chunk that no longer exists takes its link with it for good.
  if (!a || (link.b >= 0 && !b)) {
    link.broken = true;
    return;
  }
  physics::JointSpec spec;
  spec.anchor = transform().position() + transform().rotation() * link.point;
  spec.breakingImpulse = breakingImpulse(link);
  // The reach serves as lever arm: a limit of 6 with reach 0.5 allows an angular impulse of 3.
  spec.breakingAngularImpulse = spec.breakingImpulse * link.reach;
  spec.solverIterations = kLinkSolverIterations;
  link.joint = runtime().system<physics::World>().addJoint(*a, b, spec);
}

// Strength is per unit of mass, taken from the lighter chunk: strength 3 between masses 2 and 5
// breaks above 6. Both chunks must still exist, which the callers check first.
float Connectivity::breakingImpulse(const Link& link) const {
  const float a = m_chunks[link.a]->mass;
  return link.strength * (link.b < 0 ? a : std::min(a, m_chunks[link.b]->mass));
}

// A link without a joint holds as long as it is unbroken and its chunks exist, so the answers stay
// meaningful while disabled.
bool Connectivity::holds(const Link& link) const {
  if (link.broken || !m_chunks[link.a] || (link.b >= 0 && !m_chunks[link.b])) return false;
  return !link.joint || runtime().system<physics::World>().jointIntact(link.joint);
}

// Returns true only for breaks not recorded before, which keeps fixedUpdate() from regrouping at
// every step.
bool Connectivity::collectBreaks() {
  bool any = false;
  for (Link& link : m_links) {
    if (link.broken || holds(link)) continue;
    link.broken = true;
    any = true;
  }
  return any;
}

std::vector<bool> Connectivity::connectedChunks() const {
  const int ground = chunkCount();
  // One node more than there are chunks; the ground has the highest index and so wins every union.
  // With three chunks and links 0-1 and 1-ground, chunks 0 and 1 end at root 3, while chunk 2
  // remains its own root and is loose.
  std::vector<int> parent(ground + 1);
  std::iota(parent.begin(), parent.end(), 0);
  for (const Link& link : m_links) {
    if (!holds(link)) continue;
    const int a = root(parent, link.a), b = root(parent, link.b >= 0 ? link.b : ground);
    parent[std::min(a, b)] = std::max(a, b);
  }
  std::vector<bool> connected(ground);
  for (int i = 0; i < ground; ++i) connected[i] = root(parent, i) == ground;
  return connected;
}

float Connectivity::integrity() const {
  // With no chunks there is nothing to lose, and the division below would be by zero.
  if (m_chunks.empty()) return 100;
  const std::vector<bool> connected = connectedChunks();
  return 100.0f * static_cast<float>(std::count(connected.begin(), connected.end(), true)) / chunkCount();
}

// Asks holds() rather than the flag, so breaks the world has made but collectBreaks() has not yet
// seen are counted.
int Connectivity::brokenLinkCount() const {
  return static_cast<int>(std::count_if(m_links.begin(), m_links.end(), [&](const Link& l) { return !holds(l); }));
}

// A chunk stays in the shared group only if it is connected to the ground and none of its links is
// broken; one break takes out the chunks at both ends, even if other links still hold them.
void Connectivity::regroup() {
  std::vector<bool> whole = connectedChunks();
  for (const Link& link : m_links) {
    if (holds(link)) continue;
    whole[link.a] = false;
    if (link.b >= 0) whole[link.b] = false;
  }
  for (int i = 0; i < chunkCount(); ++i)
    if (physics::Rigidbody* body = m_chunks[i].getOrNull()) body->collisionGroup = whole[i] ? m_group : 0;
}

void Connectivity::breakOverloadedLinks(std::span<const BodyImpulse> impulses) {
  // Sums the impulses per chunk; bodies that belong to no chunk here drop out.
  std::vector<Vec3> blow(m_chunks.size());
  for (const BodyImpulse& i : impulses)
    for (std::size_t c = 0; c < m_chunks.size(); ++c)
      if (m_chunks[c].getOrNull() == i.body) blow[c] += i.impulse;
  physics::World& world = runtime().system<physics::World>();
  bool any = false;
  for (Link& link : m_links) {
    if (!holds(link)) continue;
    // What the link passes on to keep its chunks moving together (all of it, held to the ground).
    Vec3 load = blow[link.a];
    if (link.b >= 0) {
      const float ma = m_chunks[link.a]->mass, mb = m_chunks[link.b]->mass;
      // Moving together, the two share the total blow by mass, and the link carries the
      // difference. With masses 2 and 2 and blows 10 and 4 along one line, the load is (20 - 8) /
      // 4 = 3, leaving 7 on each; equal blows on equal masses load it with nothing.
      load = (blow[link.a] * mb - blow[link.b] * ma) / (ma + mb);
    }
    if (load.length() <= breakingImpulse(link)) continue;
    if (link.joint) world.breakJoint(link.joint);
    // Flagged here, the link is passed over by collectBreaks(), so the regrouping has to happen in
    // this method.
    link.broken = true;
    any = true;
  }
  if (any) regroup();
}

}  // namespace destruction
