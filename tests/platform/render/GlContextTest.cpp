#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GlTestSupport.h"

namespace {

using GlContext = rendertest::GlTest;

TEST_F(GlContext, IsOpenGlEs3AndContextsComeAndGoWithoutEndingEachOther) {
  EXPECT_EQ(std::string(rendertest::context().version()).rfind("OpenGL ES 3", 0), 0u) << rendertest::context().version();
  ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr) << "the rasteriser's threads are set";

  {
    render::HeadlessGlContext other;  // current now
    render::Renderer drawsThere;
    render::OffscreenTarget target(8, 8, render::OffscreenTarget::Contents::Color);
    drawsThere.clear(target, render::DrawOptions::Clear::All, {0, 1, 0, 1});
    EXPECT_TRUE(rendertest::near(rendertest::readBack(target).at(4, 4), 0, 255, 0));
  }
  // The first context still draws after the second has gone.
  rendertest::context().makeCurrent();
  render::OffscreenTarget target(8, 8, render::OffscreenTarget::Contents::Color);
  rendertest::renderer().clear(target, render::DrawOptions::Clear::All, {1, 0, 1, 1});
  EXPECT_TRUE(rendertest::near(rendertest::readBack(target).at(4, 4), 255, 0, 255));
}

}  // namespace
