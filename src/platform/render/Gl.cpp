/*
 * Wraps raw GL calls so that failures become engine exceptions and GL names get owners. The delete
 * functions give GL's count-and-pointer calls the one-name signature that the owner template takes
 * as its parameter, and the make functions return such owners. A program is built by compiling two
 * shaders, linking them and dropping the shaders again, with the compile or link log put in the
 * exception. Attribute and uniform helpers act on whatever is bound or in use at the time of the
 * call.
 */
#include "platform/render/Gl.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/Error.h"

namespace render::gl {

void check(const char* what) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  // Drains the remaining error flags, so that a later check does not blame its own step for them.
  // The message carries just the first code, for example 0x0502.
  while (glGetError() != GL_NO_ERROR) {
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", error);
  throw engine::EngineError(std::string("OpenGL error ") + code + " in " + what);
}

void deleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
void deleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
void deleteTexture(GLuint name) { glDeleteTextures(1, &name); }
void deleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
void deleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
void deleteProgram(GLuint name) { glDeleteProgram(name); }

namespace {

template <class N>
N generated(void (*generate)(GLsizei, GLuint*)) {
  // The name stays 0 if GL generates nothing, and an owner holding 0 tests false and deletes
  // nothing.
  GLuint name = 0;
  generate(1, &name);
  return N(name);
}

}  // namespace

Buffer makeBuffer() { return generated<Buffer>(glGenBuffers); }
VertexArray makeVertexArray() { return generated<VertexArray>(glGenVertexArrays); }
Texture makeTexture() { return generated<Texture>(glGenTextures); }
Framebuffer makeFramebuffer() { return generated<Framebuffer>(glGenFramebuffers); }
Renderbuffer makeRenderbuffer() { return generated<Renderbuffer>(glGenRenderbuffers); }

void floatAttribute(GLuint index, GLint components, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer as a byte offset into it. The
  // call also records that buffer in the vertex array, so both must be bound beforehand.
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

void setMatrix(GLint location, const Matrix4x4& m) {
  std::array<float, 16> rows{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[static_cast<std::size_t>(r * 4 + c)] = m(r, c);
  // GL stores matrices by column, so GL_TRUE makes it transpose the row-major copy. For example,
  // m(1, 2) lies at index 6 of the array.
  glUniformMatrix4fv(location, 1, GL_TRUE, rows.data());
}

namespace {

std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the closing zero and is 0 when there is no log. One zero character is the
  // minimum, so the text below is a valid string even then.
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  return text.data();
}

GLuint compile(const char* what, GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The log must be read before the shader is deleted, as it goes with the shader.
    const std::string log = infoLog(shader, false);
    glDeleteShader(shader);
    throw engine::EngineError(std::string("cannot compile the ") + what + " shader: " + log);
  }
  return shader;
}

}  // namespace

Program makeProgram(const char* what, const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = compile(what, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  // The vertex shader is a plain name without an owner, so it has to be deleted by hand when the
  // fragment shader fails to compile.
  try {
    fs = compile(what, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  Program program(glCreateProgram());
  glAttachShader(program.get(), vs);
  glAttachShader(program.get(), fs);
  glLinkProgram(program.get());
  // An attached shader is just marked for deletion here and lives until the program lets go of it,
  // so this is correct whether or not the link succeeded.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
  // The log is fetched while the program still exists; its owner deletes it as the exception
  // leaves.
  if (!ok)
    throw engine::EngineError(std::string("cannot link the ") + what + " shader: " + infoLog(program.get(), true));
  return program;
}

void requireCurrentContext() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) throw engine::EngineError("no OpenGL ES context is current on this thread");
  // Searching backwards from position 0 tests the prefix alone: "OpenGL ES 3.2 Mesa" passes, while
  // "OpenGL ES 2.0" or a desktop "4.6" throws.
  if (std::string(version).rfind("OpenGL ES 3", 0) != 0) {
    throw engine::EngineError(std::string("OpenGL ES 3 is needed; the current context is ") + version);
  }
}

}  // namespace render::gl
