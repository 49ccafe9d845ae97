// The record of the sources that could not deliver what they stated: one per source, forgotten
// when the source states something else, kept in the settings (a bounded number, read back as
// outside input).
#include <gtest/gtest.h>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "support/GuideFixture.h"
#include "updates/SourceFailures.h"

namespace {

using Failure = SourceFailures::Failure;

class SourceFailuresTest : public test::GuideTest {
 protected:
  static Failure failure(const std::string& source, const std::string& statement) {
    return {source, statement, 3, "download finished with code 404"};
  }
  static std::string local(int n) {
    return "http://h" + std::to_string(n) + ".local.:80/ios/last.txt";
  }
};

TEST_F(SourceFailuresTest, ARecordHoldsAcrossLaunchesUntilTheSourceStatesSomethingElse) {
  {
    SourceFailures run;
    run.record(failure(local(1), "20170401|http://h1/z.db"));
    EXPECT_TRUE(run.failedBefore(local(1), "20170401|http://h1/z.db"));
    EXPECT_FALSE(run.failedBefore(local(2), "20170401|http://h1/z.db"));
  }
  SourceFailures next;  // the next launch reads the settings
  EXPECT_TRUE(next.failedBefore(local(1), "20170401|http://h1/z.db"));
  ASSERT_TRUE(next.find(local(1)));
  EXPECT_EQ(next.find(local(1))->reason, "download finished with code 404");
  EXPECT_EQ(next.find(local(1))->code, 3);
  // The source states something else: tried again, and its record is gone for good.
  EXPECT_FALSE(next.failedBefore(local(1), "20170402|http://h1/z.db"));
  EXPECT_FALSE(next.failedBefore(local(1), "20170401|http://h1/z.db"));
  EXPECT_FALSE(SourceFailures().failedBefore(local(1), "20170401|http://h1/z.db"));
}

TEST_F(SourceFailuresTest, TheSettingsKeepABoundedNumberTheNewestLast) {
  SourceFailures run;
  for (int n = 0; n < 20; ++n) run.record(failure(local(n), "20170401|http://h/z.db"));
  run.record(failure(local(19), "20170402|http://h/z.db"));  // replaces its own record
  SourceFailures next;
  for (int n = 0; n < 20; ++n) {
    const bool kept = n >= 20 - static_cast<int>(SourceFailures::kMaxKept);
    EXPECT_EQ(next.find(local(n)).has_value(), kept) << n;
  }
  EXPECT_TRUE(next.failedBefore(local(19), "20170402|http://h/z.db"));
  const auto stored =
      platform::NSUserDefaults::standardUserDefaults().arrayForKey(SourceFailures::kDefaultsKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), SourceFailures::kMaxKept);
}

// What the settings hold under the key is read as outside input: entries of another shape are
// dropped, long texts cut, and no more than the bound taken.
TEST_F(SourceFailuresTest, TheSettingsAreReadAsOutsideInput) {
  platform::PlistArray entries;
  entries.emplace_back("not a dictionary");
  platform::PlistDictionary noCode;
  noCode["source"] = platform::PlistValue(local(1));
  noCode["statement"] = platform::PlistValue("20170401|http://h/z.db");
  noCode["reason"] = platform::PlistValue("r");
  entries.emplace_back(noCode);
  platform::PlistDictionary longOne = noCode;
  longOne["source"] = platform::PlistValue(local(2));
  longOne["code"] = platform::PlistValue(int64_t{5});
  longOne["reason"] = platform::PlistValue(std::string(100'000, 'r'));
  entries.emplace_back(longOne);
  for (int n = 10; n < 30; ++n) {
    platform::PlistDictionary entry = longOne;
    entry["source"] = platform::PlistValue(local(n));
    entry["reason"] = platform::PlistValue("r");
    entries.emplace_back(entry);
  }
  platform::NSUserDefaults::standardUserDefaults().setObject(SourceFailures::kDefaultsKey,
                                                             platform::PlistValue(entries));
  SourceFailures read;
  EXPECT_FALSE(read.find(local(1)));
  EXPECT_FALSE(read.find(local(2)));  // among the oldest, beyond the bound
  EXPECT_TRUE(read.find(local(29)));
  EXPECT_FALSE(read.find(local(21)));
  EXPECT_TRUE(read.find(local(22)));

  platform::NSUserDefaults::standardUserDefaults().setObject(
      SourceFailures::kDefaultsKey, platform::PlistValue(platform::PlistArray{longOne}));
  SourceFailures cut;
  ASSERT_TRUE(cut.find(local(2)));
  EXPECT_EQ(cut.find(local(2))->reason.size(), SourceFailures::kMaxTextBytes);
}

}  // namespace
