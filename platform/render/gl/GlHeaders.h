#pragma once
/// The OpenGL ES 3.0 API, for the files of this backend only.

#include <GLES3/gl3.h>
