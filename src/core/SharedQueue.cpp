#include "core/SharedQueue.h"

// A function-local static: one queue, built thread-safely on the first call.
platform::NSOperationQueue& sharedOperationQueue() {
  static platform::NSOperationQueue queue;
  return queue;
}
