#pragma once
#include <epoxy/gl.h>
#include <string>

namespace nb::gl {

// Compiles and links a vertex + fragment program; throws std::runtime_error with the driver's log,
// prefixed by `what`, when either step fails. The shaders are deleted once linked.
GLuint compileShader(GLenum type, const std::string& source, const char* what);
GLuint linkProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* what);

}  // namespace nb::gl
