#include "DestructionTestSupport.h"
namespace destructiontest {
TEST_F(DestructionTest, Probe) {
  floor();
  for (int k = 0; k < 3; ++k) {
  setGravity(981);
  Wall w = wall(4, 3);
  w.connectivity->linkStrength = 100; w.connectivity->anchorStrength = 200;
  w.object->setActive(true);
  steps(1);
  if (k == 0) strike(w, {&w.body(2,0),&w.body(2,1),&w.body(2,2),&w.body(2,3)}, {0,0,220});
  if (k == 1) strike(w, {&w.body(2,3)}, {0,0,220});
  if (k == 2) strike(w, {&w.body(0,3)}, {0,0,220});
  for (int i = 0; i < 300; ++i) { steps(1); if (k == 2 && i % 40 == 0) { printf("step %d broken %d sleeping:", i, w.connectivity->brokenLinkCount()); for (auto& r: w.rows) for (auto* o: r) { auto* b = o->getComponent<physics::Rigidbody>(); printf(" %d(%.1f)", b->isSleeping(), b->velocity().length()); } printf("\n"); } }
  w.object->destroy(); steps(1);
  }
}
}
