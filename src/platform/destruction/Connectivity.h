#pragma once
// A breakable structure (a house, a shed, a fence): its chunks are the children of its object
// that carry a box collider. Touching chunks are held together by links, and the anchor chunks
// are held to the ground. Once active, the chunks are bodies of the physics world that sleep,
// holding together, until something hits them; a link breaks when a blow puts more through it
// than it can take, and chunks cut off from the ground are loose debris.
#include <span>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace destruction {

// An impulse given to a body at once, as by a blast.
struct BodyImpulse {
  const physics::Rigidbody* body = nullptr;
  engine::Vec3 impulse;
};

class Connectivity : public engine::Component {
 public:
  // All chunks together, shared out by volume to the chunks without a body of their own.
  float mass = 10;
  // The sudden change of speed (world units per second) a chunk can take without breaking a
  // link: a link breaks when one physics step pulls or pushes more than this times the lighter
  // chunk's mass through it, or bends it by as much at half the length of the face it holds.
  // `anchorStrength` is the same for an anchor chunk's hold on the ground.
  float linkStrength = 50;
  float anchorStrength = 100;
  // Each link's strength differs from the above by up to this share, drawn from `seed`.
  float strengthVariation = 0;
  int seed = 0;
  // Chunks closer than this (world units) across a shared face are neighbours.
  float contactGap = 0.1f;
  // The chunks held to the ground; when none are named, the lowest ones.
  std::vector<engine::Ref<engine::SceneObject>> anchors;

  // The share of the chunks still connected to the ground through unbroken links, in percent:
  // 100 until the structure is first active, falling as pieces break off.
  float integrity() const;
  int chunkCount() const { return static_cast<int>(m_chunks.size()); }
  int brokenLinkCount() const;

  // Breaks the links that these impulses on its chunks overload: those that would have to pass
  // on more than their strength to keep their two chunks together.
  void breakOverloadedLinks(std::span<const BodyImpulse> impulses);

 protected:
  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;

 private:
  struct Link {
    int a = 0, b = -1;           // chunk indices; b -1: the ground
    engine::Vec3 point;          // where the link holds, in the structure's frame
    float reach = 0;             // half the longer side of the face it holds
    float strength = 0;          // as linkStrength, for this link
    physics::JointId joint = 0;  // 0 while the structure is not active
    bool broken = false;
  };

  void build();
  void join(Link& link);
  bool holds(const Link& link) const;
  float breakingImpulse(const Link& link) const;
  // Marks the links the physics world broke; true when there were any.
  bool collectBreaks();
  std::vector<bool> connectedChunks() const;
  // Whole chunks still joined to the ground keep out of each other's way; the rest collide.
  void regroup();

  std::vector<engine::Ref<physics::Rigidbody>> m_chunks;
  std::vector<Link> m_links;
  bool m_built = false;
  int m_group = 0;
};

}  // namespace destruction
