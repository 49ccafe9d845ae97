// How the user-interface stand-in fails loudly.
//
// - NSException: what the platform raises for a programming error of the app (an inconsistent
//   table update, dequeuing an unregistered cell identifier, pushing a controller twice, an
//   unknown segue). raiseException() prints the platform's console line
//   "*** Terminating app due to uncaught exception '<name>', reason: '<reason>'" and throws, so
//   the test that caused it sees both.
// - InputRefused: a simulated user input that a real user could not perform (a tap on a hidden,
//   disabled or off-window view). The message says why.
// - requireMainThread(): every main-thread-only entry point of the stand-in checks the thread.
// Thread contract: any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace platform {

// The platform's exception names used by the stand-in.
inline constexpr const char* kNSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* kNSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* kNSRangeException = "NSRangeException";

class NSException : public std::logic_error {
 public:
  NSException(std::string name, std::string reason);
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string name_;
  std::string reason_;
};

// Prints the console line and throws NSException.
[[noreturn]] void raiseException(const std::string& name, const std::string& reason);

class InputRefused : public std::runtime_error {
 public:
  explicit InputRefused(const std::string& why) : std::runtime_error(why) {}
};

// The demangled name of a class without its namespaces ("platform::UILabel" → "UILabel").
std::string classNameOf(const std::type_info& type);

// Throws std::logic_error naming `what` when not called on the main thread.
void requireMainThread(const char* what);

// Bit-mask operators for the option sets below (scoped enumerations with raw platform values).
template <typename E>
struct EnableBitmask : std::false_type {};

template <typename E>
requires EnableBitmask<E>::value constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <typename E>
requires EnableBitmask<E>::value constexpr E operator&(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <typename E>
requires EnableBitmask<E>::value constexpr E& operator|=(E& a, E b) {
  return a = a | b;
}
// True when `mask` holds any bit of `bits`.
template <typename E>
requires EnableBitmask<E>::value constexpr bool hasAny(E mask, E bits) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(mask) & static_cast<U>(bits)) != 0;
}

}  // namespace platform
