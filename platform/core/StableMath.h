#pragma once
/// Sine, cosine and tangent of our own, for code that shapes a run: the C library's differ
/// in their last bits between CPUs and libraries (glibc on x86-64 picks an FMA variant at run
/// time, aarch64 and musl under WebAssembly have their own), ours are only additions,
/// multiplications and divisions of doubles, which every target rounds alike (with
/// -ffp-contract=off). Accurate to a float's last bit for arguments up to a few thousand
/// radians; drawing and sound may keep using the library's.

#include "platform/core/Types.h"

namespace engine::stable {

double sin(double x);
double cos(double x);
double tan(double x);
float sin(float x);
float cos(float x);
float tan(float x);

/// glm::angleAxis(angle, axis) with our sine and cosine; `axis` of unit length.
Quat angleAxis(float angleRadians, Vec3 axis);

}  // namespace engine::stable
