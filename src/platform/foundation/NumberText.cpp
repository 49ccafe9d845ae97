/*
 * Formats into a 32-byte stack buffer with snprintf's "%g".
 */
#include "platform/foundation/NumberText.h"

#include <cstdio>

namespace platform {

std::string numberText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace platform
