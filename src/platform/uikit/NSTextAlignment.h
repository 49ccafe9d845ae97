// The alignment of text in a paragraph, with the platform's raw values.
// Thread contract: a plain value.
#pragma once

namespace platform {

enum class NSTextAlignment : int { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

// "left", "center", "right", "justified" or "natural".
const char* toString(NSTextAlignment alignment);

}  // namespace platform
