/*
 * Tests UserDefaultsViewerModel and maskSecrets. loadPairs() gathers the keys of every defaults
 * domain, registered ones included, in code-point order. keyAt() and valueTextAt() give each row's
 * text. deleteRow() removes a key and reports its row and whether a registered default brought it
 * back. maskSecrets() replaces each whole occurrence of a secret with six bullets.
 */
#include "app/UserDefaultsViewerModel.h"

#include <gtest/gtest.h>

#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"

namespace {

using platform::NSUserDefaults;
using platform::PlistArray;

// Joins rows as "key=value", with a space only between pairs.
std::string listed(const UserDefaultsViewerModel& model) {
  std::string out;
  for (std::size_t i = 0; i < model.pairs().size(); ++i)
    out += (out.empty() ? "" : " ") + model.keyAt(i) + "=" + model.valueTextAt(i);
  return out;
}

class UserDefaultsViewerModelTest : public testing::Test {
 protected:
  NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
  test::ScopedContainer container_;
};

TEST_F(UserDefaultsViewerModelTest, PairsOfEveryDomainSortedByCodePoint) {
  defaults().registerDefaults({{"show-closed-places", false}, {"Province", 1}});
  defaults().setObject("dev-enable-opinions", true);
  defaults().setObject("Province", 4);
  defaults().setObject("favoritos", PlistArray{12, 3});
  UserDefaultsViewerModel model(defaults(), {});
  model.loadPairs();
  // Code-point order puts uppercase "Province" before the lowercase keys. Booleans show as 1 and
  // 0. show-closed-places appears with only its registered value.
  EXPECT_EQ(listed(model),
            "Province=4 dev-enable-opinions=1 favoritos=(\n    12,\n    3\n) "
            "show-closed-places=0");
}

TEST_F(UserDefaultsViewerModelTest, DeletingAKeyWithARegisteredDefaultBringsItBack) {
  defaults().registerDefaults({{"Province", 1}});
  defaults().setObject("Province", 4);
  defaults().setObject("filters", "x");
  UserDefaultsViewerModel model(defaults(), {});
  model.loadPairs();

  // Row 0 is Province=4; a registered default remains, so it is reinserted at row 0 showing 1.
  UserDefaultsViewerModel::Deletion deletion = model.deleteRow(0);
  EXPECT_EQ(deletion.row, 0u);
  EXPECT_TRUE(deletion.reinserted);
  EXPECT_EQ(listed(model), "Province=1 filters=x");

  // filters is now at row 1; with no registered default it is not reinserted, and the key is gone.
  deletion = model.deleteRow(1);
  EXPECT_EQ(deletion.row, 1u);
  EXPECT_FALSE(deletion.reinserted);
  EXPECT_EQ(listed(model), "Province=1");
  EXPECT_FALSE(defaults().objectForKey("filters"));
}

TEST_F(UserDefaultsViewerModelTest, DeploymentValuesAreNeverShown) {
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "updates.example.test");
  platform::overrideDeploymentSettingForTests("WebSite", "https://updates.example.test/site");
  platform::overrideDeploymentSettingForTests("GuideKey", "s3cr3t");
  platform::overrideDeploymentSettingForTests("StoreIdentifier", "000000000");
  defaults().setObject("max-patch-work", int64_t{5'000'000'000});
  defaults().setObject("store", "000000000");
  defaults().setObject("full-db-url", "http://updates.example.test/db/zarbuto-20270101.db");
  defaults().setObject("site", "https://updates.example.test/site");
  defaults().setObject("nested", PlistArray{"a s3cr3t b s3cr3t"});
  // Built with the defaults alone; the overridden deployment values above are masked in the
  // listing.
  UserDefaultsViewerModel model(defaults());
  model.loadPairs();
  // max-patch-work keeps 5000000000 because the digits sit inside a longer number. store and site
  // are masked whole. The host is masked inside the URL while its path stays. The nested string is
  // masked at both occurrences.
  EXPECT_EQ(listed(model),
            "full-db-url=http://••••••/db/zarbuto-20270101.db "
            "max-patch-work=5000000000 nested=(\n    \"a •••••• b ••••••\"\n) site=•••••• "
            "store=••••••");
}

TEST(UserDefaultsViewerMask, MasksEveryWholeOccurrenceLongestFirst) {
  struct Case {
    std::string text;
    std::vector<std::string> secrets;
    std::string shown;
  };
  const Case cases[] = {
      {"abcabc", {"abc"}, "••••••••••••"},
      {"host.x and http://host.x/p", {"host.x", "http://host.x/p"}, "•••••• and ••••••"},
      {"nothing here", {"", "zz"}, "nothing here"},
      // A whole value, or whole inside an address, a list or a sentence: masked.
      {"000000000", {"000000000"}, "••••••"},
      {"(\n    000000000,\n    12\n)", {"000000000"}, "(\n    ••••••,\n    12\n)"},
      {"https://store.test/app/id000000000?x", {"000000000"}, "https://store.test/app/id••••••?x"},
      {"s3cr3t9 and 9s3cr3t", {"s3cr3t"}, "••••••9 and 9••••••"},
      {"https://store.test/app?id=000000000&x",
       {"000000000"},
       "https://store.test/app?id=••••••&x"},
      // The same digits inside a longer number, or a key inside a longer word: another value.
      {"5000000000", {"000000000"}, "5000000000"},
      {"10000000000", {"000000000"}, "10000000000"},
      {"xs3cr3t s3cr3tx s3cr3t", {"s3cr3t"}, "xs3cr3t s3cr3tx ••••••"},
      {"ñs3cr3t", {"s3cr3t"}, "ñs3cr3t"},
      // A secret that begins or ends with punctuation needs no border on that side.
      {"a-key-b", {"-key-"}, "a••••••b"},
  };
  // Streams the input text so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(maskSecrets(c.text, c.secrets), c.shown) << c.text;
}

}  // namespace
