#pragma once
/// Counts the process's heap allocations at the C allocator's level: malloc, calloc, realloc
/// and the aligned forms, so operator new, Bullet's allocator and every library are seen.
/// Linking MallocCounter.cpp replaces those entry points with counting forwarders to glibc's
/// own allocator. Under AddressSanitizer the sanitizer owns them: `available()` is false and
/// nothing is counted.

namespace alloccount {

bool available();
/// Resets the count and starts counting (all threads).
void start();
/// Stops counting; returns the allocations made since `start`.
long long stop();
/// Allocations counted so far since the last `start`.
long long count();

}  // namespace alloccount
