#pragma once
// OpenGL ES 3 for the drawing code: the headers, owned GL object names and error checks.
// Everything here works on the context that is current on the calling thread; nothing owns a
// surface (a headless context or a window's context, whichever is current).
#include <GLES3/gl3.h>

#include <cstddef>
#include <utility>

#include "platform/render/RenderMath.h"

namespace render::gl {

// Throws an engine error naming `what` when GL reports an error since the last check.
void check(const char* what);

// A GL object name deleted with `Delete` when the owner goes.
template <void (*Delete)(GLuint)>
class Name {
 public:
  Name() = default;
  explicit Name(GLuint name) : m_name(name) {}
  ~Name() { reset(); }
  Name(Name&& other) noexcept : m_name(std::exchange(other.m_name, 0)) {}
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      reset();
      m_name = std::exchange(other.m_name, 0);
    }
    return *this;
  }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;

  GLuint get() const { return m_name; }
  explicit operator bool() const { return m_name != 0; }
  void reset() {
    if (m_name) Delete(m_name);
    m_name = 0;
  }

 private:
  GLuint m_name = 0;
};

void deleteBuffer(GLuint name);
void deleteVertexArray(GLuint name);
void deleteTexture(GLuint name);
void deleteFramebuffer(GLuint name);
void deleteRenderbuffer(GLuint name);
void deleteProgram(GLuint name);

using Buffer = Name<deleteBuffer>;
using VertexArray = Name<deleteVertexArray>;
using Texture = Name<deleteTexture>;
using Framebuffer = Name<deleteFramebuffer>;
using Renderbuffer = Name<deleteRenderbuffer>;
using Program = Name<deleteProgram>;

Buffer makeBuffer();
VertexArray makeVertexArray();
Texture makeTexture();
Framebuffer makeFramebuffer();
Renderbuffer makeRenderbuffer();
// Compiles and links; throws with the compiler's log naming `what` on failure.
Program makeProgram(const char* what, const char* vertexSource, const char* fragmentSource);

// Feeds vertex attribute `index` of the bound vertex array from `components` floats at
// `offset` bytes into each `stride`-byte vertex of the bound buffer.
void floatAttribute(GLuint index, GLint components, GLsizei stride, std::size_t offset);

// Sets a mat4 uniform of the program in use from a row-major matrix.
void setMatrix(GLint location, const Matrix4x4& m);

// Throws a clear error when no GL ES 3 context is current on this thread.
void requireCurrentContext();

}  // namespace render::gl
