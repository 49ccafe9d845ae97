// Resolving a URL reference against a base address (RFC 3986, section 5), with libcurl's URL
// API.
//
// Models [NSURL URLWithString:relativeToURL:].absoluteURL: "u2/update.zip" against
// "http://h:8080/ios/zarbuto-20170315.db" is "http://h:8080/ios/u2/update.zip" (the last path
// segment is replaced; the base's query and fragment are dropped); an absolute reference stands
// for itself; "../" and "./" segments are removed. Nothing when the base has no scheme, when
// either text is not a well-formed URL, or when the result is not one (NSURL.h's rules).
// Thread contract: a pure function; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/NSURL.h"

namespace platform {

std::optional<NSURL> URLByResolvingReference(std::string_view reference, const NSURL& base);

}  // namespace platform
