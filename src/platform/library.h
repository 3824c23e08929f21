#pragma once
// C++20 library pieces that older C++ libraries lack or get wrong (the
// libc++ of Emscripten 3.1): there they are built otherwise.
#include <atomic>
#include <bit>

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
constexpr To bit_cast(const From& from) {
    return __builtin_bit_cast(To, from);
}
#endif

// A relaxed atomic access to a plain field that other threads may write.
template <class T>
T loadRelaxed(T& field) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
#else
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
#endif
}

template <class T>
void storeRelaxed(T& field, T value) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
#else
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
#endif
}
