// Fonts the app names in code: a face the bundle does not carry falls back to the system font.
// Thread contract: any thread.
#pragma once

#include <string_view>

#include "platform/uikit/UIFont.h"

// The named face at `size`; when the bundle has no such face, the system font of the same size,
// after one console line naming the face.
platform::UIFont fontOrSystemFont(std::string_view name, double size);
