/*
 * Forwards to the platform's work counter, so each layer starts its counted work through this one
 * entry.
 */
#include "core/ScreenWork.h"

#include "platform/foundation/WorkUnderWay.h"

std::shared_ptr<void> ScreenWork::begin(std::string_view kind, std::function<bool()> onScreen,
                                        std::function<const void*()> fills) {
  return platform::beginWork(kind, std::move(onScreen), std::move(fills));
}
