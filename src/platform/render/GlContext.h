#pragma once
// OpenGL ES 3 contexts. All drawing code works on the context current on the calling thread;
// a context is one of two backends of GlContext:
// - HeadlessGlContext, on Mesa's surfaceless EGL platform: tests, CI, autoplay and the data-set
//   renderer draw with it into offscreen targets, without a display. On a machine without a GPU
//   it is Mesa's multi-threaded software rasteriser, which draws on 2 threads unless
//   LP_NUM_THREADS says otherwise.
// - a window's context (window::GameWindow, SDL2), whose back buffer is DefaultFramebuffer.
//
//   render::HeadlessGlContext context;   // current on this thread from here on
//   render::Renderer renderer;           // any drawing code works on the current context
#include <memory>

namespace render {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual void makeCurrent() = 0;
  // "OpenGL ES 3.2 Mesa …", and the renderer's name ("llvmpipe …" without a GPU), of the
  // current context.
  const char* version() const;
  const char* rendererName() const;
};

class HeadlessGlContext : public GlContext {
 public:
  // Creates the context and makes it current on the calling thread. When no EGL display can
  // be had, fails with one engine error that names the packages to install.
  HeadlessGlContext();
  ~HeadlessGlContext() override;
  HeadlessGlContext(const HeadlessGlContext&) = delete;
  HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

  void makeCurrent() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace render
