#pragma once
// A headless OpenGL ES 3 context on Mesa's surfaceless EGL platform: tests, CI, autoplay and
// the data-set renderer draw with it into offscreen targets, without a display. On a machine
// without a GPU it is Mesa's multi-threaded software rasteriser, which draws on 2 threads
// unless LP_NUM_THREADS says otherwise.
//
//   render::HeadlessGlContext context;   // current on this thread from here on
//   render::Renderer renderer;           // any drawing code works on the current context
//
// A window gives its own context (SDL2's) instead; the drawing code is the same.
#include <memory>

namespace render {

class HeadlessGlContext {
 public:
  // Creates the context and makes it current on the calling thread. When no EGL display can
  // be had, fails with one engine error that names the packages to install.
  HeadlessGlContext();
  ~HeadlessGlContext();
  HeadlessGlContext(const HeadlessGlContext&) = delete;
  HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

  void makeCurrent();
  // "OpenGL ES 3.2 Mesa …", and the renderer's name ("llvmpipe …" without a GPU).
  const char* version() const;
  const char* rendererName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace render
