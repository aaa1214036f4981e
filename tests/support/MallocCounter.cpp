// Counting forwarders for glibc's allocator entry points (see MallocCounter.h).
#include "support/MallocCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// Puts counting forwarders in front of glibc's allocator. While the flag is up, allocating calls
// pass through bump, which adds to one atomic total shared by all threads; start and stop move the
// flag. With this macro at 0 the forwarders are left out, the alloccount functions remain and
// available returns false.
#define DUOHOP_MALLOC_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUOHOP_MALLOC_COUNTER 0
#endif
#endif
#ifndef DUOHOP_MALLOC_COUNTER
#define DUOHOP_MALLOC_COUNTER 1
#endif

namespace {
std::atomic<bool> g_on{false};
std::atomic<long long> g_count{0};

// Runs inside malloc, so it must not allocate, or it would call itself without end.
inline void bump() {
    if (g_on.load(std::memory_order_relaxed)) g_count.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if DUOHOP_MALLOC_COUNTER
// glibc's own allocator, exported under these names so that a replacement can forward to it.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;

void* malloc(std::size_t size) noexcept {
    bump();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    bump();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    bump();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    bump();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    bump();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // An alignment of 24 is a multiple of 8 but no power of two (24 & 23 is 16), so it is refused
    // and not counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    bump();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    __libc_free(p);
}
}
#endif

namespace alloccount {

bool available() {
    return DUOHOP_MALLOC_COUNTER != 0;
}

void start() {
    // Zeroed before the flag goes up, so allocations counted from then on are not wiped.
    g_count.store(0);
    g_on.store(true);
}

long long stop() {
    g_on.store(false);
    return g_count.load();
}

long long count() {
    return g_count.load();
}

}  // namespace alloccount
