/*
 * Builds the subscription SMS body and picks its recipient, with no side effects.
 */
#include "app/SubscriptionMessage.h"

std::string subscriptionMessageBody(const std::string& localizedIntro,
                                    const std::set<int64_t>& provinces) {
  // The intro "Hi" with {12, 3} gives "Hi &&0&3-12"; an empty set leaves "Hi &&0&".
  std::string body = localizedIntro + " &&0&";
  bool first = true;
  for (int64_t id : provinces) {  // a std::set iterates in ascending order
    if (!first) body += '-';
    body += std::to_string(id);
    first = false;
  }
  return body;
}

std::optional<std::string> subscriptionRecipient(const std::string& guidePhoneNumber) {
  // Blank means only spaces, tabs, CR or LF; any other number passes through untrimmed.
  if (guidePhoneNumber.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return guidePhoneNumber;
}
