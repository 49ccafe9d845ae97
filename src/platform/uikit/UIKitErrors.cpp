/*
 * raiseException logs the platform's crash line and then throws NSException, classNameOf turns a
 * type_info into a bare class name, and requireMainThread throws a logic_error when called off the
 * main thread.
 */
#include "platform/uikit/UIKitErrors.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

NSException::NSException(std::string name, std::string reason)
    : std::logic_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

void raiseException(const std::string& name, const std::string& reason) {
  log("*** Terminating app due to uncaught exception '" + name + "', reason: '" + reason + "'");
  throw NSException(name, reason);
}

std::string classNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails, the mangled name is used instead.
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop namespaces (outside template arguments).
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    // The depth count ignores "::" inside template arguments, and the last "::" at depth 0 wins,
    // so "platform::Box<platform::UILabel>" gives "Box<platform::UILabel>".
    if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

void requireMainThread(const char* what) {
  if (!isMainThread()) {
    throw std::logic_error(std::string(what) + " must be used on the main thread");
  }
}

}  // namespace platform
