// The AR components as scene data.
#include <gtest/gtest.h>

#include "platform/ar/Ar.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace {

TEST(ArSceneData, ComponentsAndTheirReferencesComeFromData) {
  // The data names components by type string, so both sets must be registered before anything is
  // built from it.
  physics::registerComponents();
  ar::registerComponents();
  engine::Runtime rt{engine::RuntimeOptions{.assetsDir = WRECKROOM_ASSETS_DIR}};
  // The origin refers to "AR Camera" before that child appears in the data, so the reference has
  // to resolve once the whole tree is known.
  const auto objects = engine::Json::parse(R"([
    {"name": "AR Session", "components": [{"type": "ArSession"}]},
    {"name": "AR Session Origin", "scale": [100, 100, 100],
     "components": [
       {"type": "ArSessionOrigin", "camera": "AR Camera"},
       {"type": "ArPlaneManager", "planePrefab": "ArPlane"},
       {"type": "ArRaycastManager"},
       {"type": "ArPointCloudManager"}
     ],
     "children": [{"name": "AR Camera",
                   "components": [{"type": "ArCameraManager"}, {"type": "ArOcclusionManager", "enabled": false}]}]}
  ])");
  rt.buildFromData(objects, nullptr, "test");
  auto* origin = rt.findObjectOfType<ar::ArSessionOrigin>();
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->camera.getOrNull(), rt.find("AR Session Origin/AR Camera"));
  // One number stands for the scale given as three equal values.
  EXPECT_EQ(origin->scale(), 100);
  EXPECT_TRUE(rt.findObjectOfType<ar::ArPlaneManager>()->planePrefab);
  // The search finds a disabled component as well.
  EXPECT_FALSE(rt.findObjectOfType<ar::ArOcclusionManager>()->enabled());
  // A bound reset, as a button would call it.
  engine::PersistentCall reset{nullptr, false, "ArSession", "reset", {}};
  // Component and method are given as strings, so this also checks that "reset" is registered
  // under that name.
  EXPECT_NO_THROW(reset.invoke(rt));
}

}  // namespace
