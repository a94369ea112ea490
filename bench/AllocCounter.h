#pragma once
// Counts calls of the global operator new (every form) in the program that includes this
// header. Include it in exactly one .cpp file of a program: it replaces the global operator
// new and delete. The counter is a relaxed atomic, cheap enough to leave on in benchmarks.
//
//   const uint64_t before = alloccount::news();
//   ... frames ...
//   const uint64_t made = alloccount::news() - before;
//
// While alloccount::tracing() is set, each allocation also calls alloccount::traced(), a
// function that does nothing and is never inlined: a debugger breakpoint on it shows where a
// steady frame allocates (gdb -ex 'break alloccount::traced' -ex 'commands' -ex 'bt' ...).
// Under AddressSanitizer nothing is replaced and kCounting is false.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DS_ALLOC_COUNTER_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DS_ALLOC_COUNTER_OFF 1
#endif

namespace alloccount {

// False in sanitizer builds: the sanitizer's own operator new stays, and nothing is counted.
#ifdef DS_ALLOC_COUNTER_OFF
inline constexpr bool kCounting = false;
#else
inline constexpr bool kCounting = true;
#endif

inline std::atomic<uint64_t> gNews{0};
inline std::atomic<bool> gTracing{false};

inline uint64_t news() { return gNews.load(std::memory_order_relaxed); }
inline void setTracing(bool on) { gTracing.store(on, std::memory_order_relaxed); }
inline bool tracing() { return gTracing.load(std::memory_order_relaxed); }

[[gnu::noinline]] inline void traced(std::size_t size) {
    // Keeps the call from being folded away.
    asm volatile("" : : "r"(size) : "memory");
}

inline void* allocate(std::size_t size, std::size_t align) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    if (tracing()) traced(size);
    if (size == 0) size = 1;
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, (size + align - 1) / align * align) != 0) p = nullptr;
    } else {
        p = std::malloc(size);
    }
    return p;
}

}  // namespace alloccount

#ifndef DS_ALLOC_COUNTER_OFF
void* operator new(std::size_t size) {
    if (void* p = alloccount::allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = alloccount::allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return alloccount::allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return alloccount::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = alloccount::allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = alloccount::allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloccount::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloccount::allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif  // DS_ALLOC_COUNTER_OFF
