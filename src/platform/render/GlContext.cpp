/*
 * Opens an OpenGL ES 3 context that has no window and no surface, through EGL's surfaceless
 * platform. Construction goes from the extension check to the display, the API and the context,
 * and ends with the context current on the calling thread; a failing step throws one kind of error
 * with its own reason in it. Destruction releases the context but leaves the display alone.
 */
#include "platform/render/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <string>

#include "platform/engine/Error.h"
#include "platform/render/Gl.h"

namespace render {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw engine::EngineError("cannot create a headless OpenGL ES 3 context (" + what +
                            "): install the Debian packages libegl-mesa0 and libgl1-mesa-dri "
                            "(scripts/install-deps.sh installs them with libegl-dev and libgles-dev)");
}

}  // namespace

struct HeadlessGlContext::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

// The last argument of setenv is 0, so a thread count already set in the environment is kept.
HeadlessGlContext::HeadlessGlContext() : m_impl(std::make_unique<Impl>()) {
  // The software rasteriser reads its thread count when the display is initialised.
  setenv("LP_NUM_THREADS", "2", 0);

  // Without a display, EGL reports the extensions of the client library itself, or null if it
  // cannot. The platform must be found here before a display on it is asked for.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
    fail("EGL has no surfaceless platform");
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) fail("EGL cannot open platform displays");
  m_impl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (m_impl->display == EGL_NO_DISPLAY || !eglInitialize(m_impl->display, &major, &minor)) {
    fail("no EGL display");
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("EGL has no OpenGL ES");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // No config is chosen, since there is no surface whose format it would have to match; drawing
  // goes to framebuffer objects instead.
  m_impl->context = eglCreateContext(m_impl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (m_impl->context == EGL_NO_CONTEXT) fail("no OpenGL ES 3 context without a surface");
  if (!eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_impl->context)) {
    // The destructor does not run when the constructor throws, so the context is destroyed here.
    eglDestroyContext(m_impl->display, m_impl->context);
    fail("the context cannot be made current");
  }
}

// The display stays initialised: it is one for the whole process, shared by every context on
// it, and terminating it would end the others too (and unload the driver).
HeadlessGlContext::~HeadlessGlContext() {
  // Unbinds just this context; another one that is current on the thread stays so. EGL puts off
  // destroying a context while it is current, so it is released first.
  if (eglGetCurrentContext() == m_impl->context) {
    eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(m_impl->display, m_impl->context);
}

void HeadlessGlContext::makeCurrent() {
  // Being current is a per-thread state, and EGL refuses a context that is current on another
  // thread.
  if (!eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_impl->context)) {
    throw engine::EngineError("cannot make the headless OpenGL ES context current");
  }
}

// GL answers for the context current on the thread, which need not be this object's, and gives
// null when there is none.
const char* GlContext::version() const { return reinterpret_cast<const char*>(glGetString(GL_VERSION)); }

const char* GlContext::rendererName() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

}  // namespace render
