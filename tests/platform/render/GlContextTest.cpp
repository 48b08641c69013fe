/*
 * Checks the headless GL context itself: its version, its life beside a second context, and the
 * error given when EGL finds no driver. The drawing checks clear a small target and read a pixel
 * back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GlTestSupport.h"
#include "platform/engine/Error.h"

namespace {

using GlContext = rendertest::GlTest;

TEST_F(GlContext, IsOpenGlEs3AndContextsComeAndGoWithoutEndingEachOther) {
  EXPECT_EQ(std::string(rendertest::context().version()).rfind("OpenGL ES 3", 0), 0u)
      << rendertest::context().version();
  ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr) << "the rasteriser's threads are set";

  {
    // Declared before the renderer and the target, so it is destroyed after them and their GL
    // objects are released while it still exists.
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

namespace {

TEST(GlContextDeathTest, WithoutAnEglDisplayItSaysInOneMessageWhichPackagesToInstall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where EGL has not started yet
  // Runs in a child process, so the changed environment does not reach the other tests. Exit code
  // 3 stands for the expected exception and 0 for a context that came up after all; the message is
  // matched against stderr.
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json", 1);  // no EGL driver
        try {
          render::HeadlessGlContext context;
        } catch (const engine::EngineError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(3),
      "cannot create a headless OpenGL ES 3 context .*: install the Debian packages libegl-mesa0 and libgl1-mesa-dri");
}

}  // namespace
