#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "guide/GuideBuilder.h"
#include "platform/services/ZipArchive.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "publish-t3st";

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class UpdateFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    GuideDescription description = test::smallGuide();
    description.setVersionDate("20170315");
    ASSERT_TRUE(buildGuide(description, guide_, test::kTestGuideKey));
    ASSERT_TRUE(buildPatch(std::vector<std::string>{"UPDATE extras SET val='20170315'"},
                           dir_.file("update-20170301-20170315.db")));
    ASSERT_TRUE(buildPatch(std::vector<std::string>{"UPDATE extras SET val='20170315'"},
                           dir_.file("update-20170201-20170315.db")));
  }
  std::vector<std::string> listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  const std::string guide_ = dir_.file("new.db");
  const std::string site_ = dir_.file("site");
};

TEST_F(UpdateFolderTest, LaysOutWhatTheAppAsksFor) {
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(publishUpdateFolder(
      guide_, site_, "http://127.0.0.1:8000/mirror/",
      {dir_.file("update-20170301-20170315.db"), dir_.file("update-20170201-20170315.db")},
      std::string(test::kTestGuideKey), std::string(kPassword), &written, &error))
      << error;
  EXPECT_EQ(listing(site_),
            (std::vector<std::string>{
                "ios", "ios/last.txt", "ios/u2", "ios/u2/update-20170201-20170315.zip",
                "ios/u2/update-20170301-20170315.zip", "ios/zarbuto-20170315.db"}));
  EXPECT_EQ(written.back(), site_ + "/ios/last.txt");  // last, once the rest is in place
  EXPECT_EQ(contents(site_ + "/ios/last.txt"),
            "20170315|http://127.0.0.1:8000/mirror/ios/zarbuto-20170315.db\n");
  EXPECT_EQ(contents(site_ + "/ios/zarbuto-20170315.db"), contents(guide_));
  const std::string unpacked = dir_.file("unpacked.db");
  ASSERT_TRUE(platform::ZipArchive::unzipEntry(site_ + "/ios/u2/update-20170301-20170315.zip", 1,
                                               unpacked, std::string(kPassword), 1 << 20));
  EXPECT_EQ(contents(unpacked), contents(dir_.file("update-20170301-20170315.db")));
  EXPECT_FALSE(platform::ZipArchive::unzipEntry(site_ + "/ios/u2/update-20170301-20170315.zip", 1,
                                                dir_.file("other.db"), std::string("wrong"),
                                                1 << 20));
}

TEST_F(UpdateFolderTest, RefusesWhatTheAppWouldNeverUse) {
  ASSERT_TRUE(
      buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("update-20170301-20170401.db")));
  ASSERT_TRUE(buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("nodates.db")));
  struct Case {
    std::string base;
    std::vector<std::string> patches;
    std::optional<std::string> key;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ftp://h/",
       {},
       test::kTestGuideKey,
       "--base-url must be an http or https address: ftp://h/"},
      {"/relative",
       {},
       test::kTestGuideKey,
       "--base-url must be an http or https address: /relative"},
      {"http://h",
       {},
       std::string("wrong-key"),
       "cannot read the version date of " + guide_ + " (not a guide, or another key)"},
      {"http://h",
       {dir_.file("nodates.db")},
       test::kTestGuideKey,
       "the patch name carries no dates: " + dir_.file("nodates.db")},
      {"http://h",
       {dir_.file("update-20170301-20170401.db")},
       test::kTestGuideKey,
       "the patch " + dir_.file("update-20170301-20170401.db") +
           " leads to 20170401, not to the published guide of 20170315"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(publishUpdateFolder(guide_, site_, c.base, c.patches, c.key,
                                     std::string(kPassword), nullptr, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(fs::exists(site_));
}

}  // namespace
}  // namespace guide
