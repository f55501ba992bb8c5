/*
 * Turns GLSL source text into GL shader and program objects. linkProgram() compiles both stages
 * through compileShader(), and each failure path deletes what it made before throwing, so the
 * caller owns only a returned id.
 */
#include "platform/render/GlShader.h"

#include <stdexcept>

namespace nb::gl {

GLuint compileShader(GLenum type, const std::string& source, const char* what) {
    GLuint s = glCreateShader(type);
    const char* p = source.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string(what) + ": shader does not compile: " + log);
    }
    return s;
}

GLuint linkProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* what) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vertexSource, what);
    GLuint f = 0;
    try {
        f = compileShader(GL_FRAGMENT_SHADER, fragmentSource, what);
    } catch (...) {
        // The vertex shader already exists when the fragment shader fails to compile, so it is
        // freed before the exception goes on.
        glDeleteShader(v);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so both live until the program goes, even
    // when the link failed.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string(what) + ": shader does not link: " + log);
    }
    return program;
}

}  // namespace nb::gl
