/*
 * Checks URLByResolvingReference against a table of reference, base and expected absolute string.
 * The cases cover a relative path replacing the base's last segment, the base's query and fragment
 * being dropped, a parent segment, an absolute path that keeps host and port, a full URL taken as
 * it is, and two refusals.
 */
#include "platform/services/URLResolution.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(URLResolutionTest, ReferencesResolveAgainstTheBaseByRfc3986) {
  struct Case {
    std::string reference;
    std::string base;
    std::string resolved;  // "" for none
  };
  const std::vector<Case> cases = {
      {"u2/update-20170301-20170315.zip", "http://127.0.0.1:8080/ios/zarbuto-20170315.db",
       "http://127.0.0.1:8080/ios/u2/update-20170301-20170315.zip"},
      {"u2/update-19700101-20170315.zip", "https://h.example/ios/zarbuto-20170315.db?x=1#frag",
       "https://h.example/ios/u2/update-19700101-20170315.zip"},
      {"u2/a.zip", "http://h/zarbuto.db", "http://h/u2/a.zip"},
      {"u2/a.zip", "http://h/ios/", "http://h/ios/u2/a.zip"},
      {"../u2/a.zip", "http://h/ios/db/zarbuto.db", "http://h/ios/u2/a.zip"},
      {"/root.zip", "http://h:81/ios/zarbuto.db", "http://h:81/root.zip"},
      {"http://other/x.zip", "http://h/ios/zarbuto.db", "http://other/x.zip"},
      {"u2/a.zip", "ios/zarbuto.db", ""},             // no scheme on the base
      {"u2/a b.zip", "http://h/ios/zarbuto.db", ""},  // not a URL
  };
  for (const Case& c : cases) {
    const std::optional<NSURL> base = NSURL::URLWithString(c.base);
    // Every base must parse, the one without a scheme too, so each refusal comes from resolving.
    ASSERT_TRUE(base) << c.base;
    const std::optional<NSURL> resolved = URLByResolvingReference(c.reference, *base);
    EXPECT_EQ(resolved ? resolved->absoluteString() : "", c.resolved)
        << c.reference << " " << c.base;
  }
}

}  // namespace
}  // namespace platform
