#include "app/UserDefaultsViewerModel.h"

#include <gtest/gtest.h>

#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"

namespace {

using platform::NSUserDefaults;
using platform::PlistArray;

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

  UserDefaultsViewerModel::Deletion deletion = model.deleteRow(0);
  EXPECT_EQ(deletion.row, 0u);
  EXPECT_TRUE(deletion.reinserted);
  EXPECT_EQ(listed(model), "Province=1 filters=x");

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
  defaults().setObject("full-db-url", "http://updates.example.test/db/zarbuto-20270101.db");
  defaults().setObject("site", "https://updates.example.test/site");
  defaults().setObject("nested", PlistArray{"a s3cr3t b s3cr3t"});
  UserDefaultsViewerModel model(defaults());
  model.loadPairs();
  EXPECT_EQ(listed(model),
            "full-db-url=http://••••••/db/zarbuto-20270101.db "
            "nested=(\n    \"a •••••• b ••••••\"\n) site=••••••");
}

TEST(UserDefaultsViewerMask, MasksEveryOccurrenceLongestFirst) {
  EXPECT_EQ(maskSecrets("abcabc", {"abc"}), "••••••••••••");
  EXPECT_EQ(maskSecrets("host.x and http://host.x/p", {"host.x", "http://host.x/p"}),
            "•••••• and ••••••");
  EXPECT_EQ(maskSecrets("nothing here", {"", "zz"}), "nothing here");
}

}  // namespace
