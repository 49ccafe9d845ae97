// A process-wide object that is built on first use and never destroyed.
//
// For the few objects that threads of their own may still reach while the process exits (the
// main queue a worker posts its result to): a static of the usual kind is destroyed at exit
// while such a thread can still be using it. The object's storage lives as long as the process.
// Thread contract: as the wrapped type's; construction happens once, where the holder (a
// function-local static) is initialised.
#pragma once

#include <new>
#include <utility>

namespace platform {

template <typename T>
class NoDestructor final {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  // Deliberately leaves the object alone.
  ~NoDestructor() = default;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform
