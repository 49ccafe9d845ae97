// The update-info file of an update server ("/ios/last.txt"): what it says, and the one reader
// of it. The app reads a server's file with it (UpdateChecker::parseUpdateInfo), and the guide
// tool reads the file of a site it publishes into, and the line it writes there, with it too, so
// that the tool never takes a site for other than what phones take it for.
//
// The text is "YYYYMMDD|address": one "|" in the whole text, each field possibly surrounded by
// white space and line breaks (the platform's whitespacesAndNewlines: ASCII blanks and breaks,
// NEL, NBSP and the Unicode separators). The address is read first (an RFC 3986 URL reference,
// as NSURL reads one), and must be an absolute http or https URL with a host, read so both by
// NSURL and by the transfers' parser (TransferURL.h): "https:/host/x" is refused, whatever a
// lenient parser makes of it, and so is a port out of range. Then the date ("yyyyMMdd",
// dateFormatterA: the start of that day in the device's time zone).
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSURL.h"

// What an update-info file says: the newest guide's version date and its address.
struct UpdateInfo {
  platform::NSDate versionDate;
  platform::NSURL url;
};

// The most the app reads of an update-info file: a longer answer is no update info.
inline constexpr size_t kMaxUpdateInfoLength = 4096;

// Why an update-info file's address is refused when it reads as a URL but not as a web one.
inline constexpr const char* kUpdateInfoNotWebAddress =
    "the guide's address is not an http or https URL";

// Reads the text of an update-info file. On failure `message` says why: "update info must have a
// single '|'", "invalid URL", kUpdateInfoNotWebAddress, or nothing for a date that does not read;
// on success it is empty.
std::optional<UpdateInfo> readUpdateInfo(std::string_view text, std::string& message);

// Reads the address field of an update-info file as readUpdateInfo does (trimmed, then read as a
// web address); nothing, and `message` says why ("invalid URL", kUpdateInfoNotWebAddress), when
// it does not read.
std::optional<platform::NSURL> readUpdateInfoAddress(std::string_view field, std::string& message);
