// The SMS that subscribes to province notifications: its body and its recipient.
//
// Body: the localised introduction, " &&0&", then the province identifiers in ascending order,
// in decimal, joined with "-" (nothing after " &&0&" for no province).
// Recipient: the guide's subscription number; a guide without one offers no recipient, and then
// the composer is not opened at all.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

std::string subscriptionMessageBody(const std::string& localizedIntro,
                                    const std::set<int64_t>& provinces);

// The number to send to: the guide's number as it is, or nothing when it is empty or blank.
std::optional<std::string> subscriptionRecipient(const std::string& guidePhoneNumber);
