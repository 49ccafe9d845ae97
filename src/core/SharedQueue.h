// The one operation queue the app shares: default settings, operations run concurrently on
// background threads; never suspended or cancelled. The serial work queues (SerialWorkQueue) run
// on it, so whoever waits for it (the zarbuto program between two commands) waits for them too.
//
// Created once, on first use (thread-safe), and never released.
// Thread contract: any thread.
#pragma once

#include "platform/foundation/NSOperationQueue.h"

platform::NSOperationQueue& sharedOperationQueue();
