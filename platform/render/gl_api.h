#pragma once
// The GL entry points (private to platform/render): epoxy's OpenGL 3.3 core on
// the desktop, WebGL 2 (OpenGL ES 3.0) in the browser.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
