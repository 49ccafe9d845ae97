#include "core/ScreenWork.h"

#include "platform/foundation/WorkUnderWay.h"

std::shared_ptr<void> ScreenWork::begin(std::string_view kind) {
  return platform::beginWork(kind);
}
