#pragma once
// Small GL helpers shared by the renderer's files (private to platform/render).

#include "platform/render/gl_api.h"

#include "platform/scene/math.h"

namespace platform::gl {

inline GLint U(unsigned program, const char* name) { return glGetUniformLocation(program, name); }
inline void SetMat(unsigned p, const char* n, const Mat4& m) { glUniformMatrix4fv(U(p, n), 1, GL_FALSE, &m[0][0]); }
inline void SetVec(unsigned p, const char* n, const Vec3& v) { glUniform3f(U(p, n), v.x, v.y, v.z); }
inline void SetRgb(unsigned p, const char* n, const Color& c) { glUniform3f(U(p, n), c.r, c.g, c.b); }

}  // namespace platform::gl
