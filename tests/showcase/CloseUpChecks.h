#pragma once
// What the police zombie's close-up shows, in the tests' small scene and in the shipped one alike.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/engine/Runtime.h"
#include "platform/ui/Ui.h"
#include "showcase/Showcase.h"
#include "support/SceneLookup.h"

namespace wreckroom::showcasetest {

// `zombies`: the scene's zombie objects, office, police, gym.
inline void expectPoliceCloseUp(engine::Runtime& rt, const std::array<std::string_view, 3>& zombies) {
  using testsupport::componentOn;
  using testsupport::objectNamed;
  EXPECT_EQ(rt.log().count("Clicked on zombieCubeCollider_1"), 1u);
  EXPECT_EQ(componentOn<ui::Text>(rt, "ZombieName").text, "Police Zombie");
  EXPECT_EQ(componentOn<ui::Text>(rt, "ZombieDescription").text, UIManager::kDescriptions[1].text);
  EXPECT_TRUE(objectNamed(rt, "DescriptionPanel").activeSelf());
  EXPECT_FALSE(objectNamed(rt, "HomePanel").activeSelf());
  EXPECT_FALSE(objectNamed(rt, zombies[0]).activeSelf());
  EXPECT_TRUE(objectNamed(rt, zombies[1]).activeSelf());
  EXPECT_FALSE(objectNamed(rt, zombies[2]).activeSelf());
}

}  // namespace wreckroom::showcasetest
