// Makes the Core Image contexts the place card renders its header pictures with.
//
// Thread contract: any thread; a context may be shared between threads (CoreImage.h).
#pragma once

#include <memory>

#include "platform/uikit/CoreImage.h"

struct ContextMaker {
  ContextMaker() = delete;
  // A new context with no options.
  static std::shared_ptr<platform::CIContext> makeMeAContext() {
    return platform::CIContext::contextWithOptions();
  }
};
