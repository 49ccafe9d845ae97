// When a guide copied into Documents is taken: only once its size held still between two
// attempts and it opens throughout; otherwise the attempt says why not.
#include "updates/CopyInWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class CopyInWatchTest : public test::GuideTest {
 protected:
  // A guide of a few hundred kilobytes, built outside Documents.
  std::string bigGuide(const std::string& date = "20170301") {
    guide::SyntheticOptions options;
    options.places = 200;
    options.pictureBytes = 3000;
    options.versionDate = date;
    const std::string path = scratch_.file("zarbuto-" + date + ".db");
    EXPECT_TRUE(guide::buildSyntheticGuide(options, path, std::string(test::kTestGuideKey)));
    return path;
  }
  // Puts the first `bytes` of `from` into Documents under `name`, as a copy under way.
  void copyPart(const std::string& from, const std::string& name, uintmax_t bytes) {
    std::ifstream in(from, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), std::streamsize(bytes));
    std::ofstream out(documentsFile(name), std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(bytes));
  }
  // Puts a copy of `from` into Documents with 16 bytes in its middle overwritten: the file
  // reads, but not throughout.
  void copyDamaged(const std::string& from, const std::string& name) {
    fs::copy_file(from, documentsFile(name), fs::copy_options::overwrite_existing);
    std::fstream file(documentsFile(name), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(fs::file_size(from) / 2));
    file.write("damaged damaged!", 16);
  }
  std::string attempt() { return CopyInWatch::toString(watch_.attempt(*restaurants_)); }

  test::TempDir scratch_;
  std::shared_ptr<Restaurants> restaurants_ = Restaurants::create();
  CopyInWatch watch_;
};

TEST_F(CopyInWatchTest, AFileIsTakenOnlyOnceItsSizeHeldStillBetweenTwoAttempts) {
  const std::string guide = bigGuide();
  const uintmax_t size = fs::file_size(guide);
  EXPECT_EQ(attempt(), "waiting");
  // Half a guide reads (its first pages are there), but it is still arriving.
  copyPart(guide, "zarbuto-20170301.db", size * 3 / 4);
  EXPECT_EQ(attempt(), "arriving zarbuto-20170301.db");
  copyPart(guide, "zarbuto-20170301.db", size - 4096);
  EXPECT_EQ(attempt(), "arriving zarbuto-20170301.db");
  EXPECT_FALSE(restaurants_->ready());
  copyPart(guide, "zarbuto-20170301.db", size);
  EXPECT_EQ(attempt(), "arriving zarbuto-20170301.db");
  EXPECT_FALSE(restaurants_->ready());
  EXPECT_EQ(attempt(), "opened");
  EXPECT_TRUE(restaurants_->ready());
}

TEST_F(CopyInWatchTest, AStableFileThatDoesNotOpenThroughoutIsRefusedAndTheOlderGuideKept) {
  // An older guide is already in Documents but was never opened (it is not ready yet here).
  writeGuideDated(test::smallGuide(), "20170101");
  const std::string guide = bigGuide("20170301");
  copyDamaged(guide, "zarbuto-20170301.db");
  EXPECT_EQ(attempt(), "arriving zarbuto-20170101.db");
  // The probe alone would take the damaged file; the check throughout passes it over for the
  // older, sound guide, which then opens.
  EXPECT_EQ(attempt(), "opened");
  EXPECT_EQ(restaurants_->databaseVersionDate(), dateFormatterA().dateFromString("20170101"));
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // kept: a copy may go on
}

TEST_F(CopyInWatchTest, RefusalsSayWhy) {
  const std::string guide = bigGuide();
  copyDamaged(guide, "zarbuto-20170301.db");
  attempt();
  EXPECT_EQ(attempt(), "damaged zarbuto-20170301.db");
  EXPECT_FALSE(restaurants_->ready());
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));

  fs::remove(documentsFile("zarbuto-20170301.db"));
  writeGuide(test::smallGuide(), "zarbuto-20170302.db", "another key");
  EXPECT_EQ(attempt(), "arriving zarbuto-20170302.db");
  EXPECT_EQ(attempt(), "unreadable zarbuto-20170302.db");
  EXPECT_EQ(attempt(), "unreadable zarbuto-20170302.db");  // attempts go on
  EXPECT_FALSE(restaurants_->ready());
}

TEST_F(CopyInWatchTest, AFileCutShortIsIncompleteAndOnlyAWholeFileCanBeAnotherKey) {
  const std::string guide = bigGuide();
  const uintmax_t size = fs::file_size(guide);
  struct Case {
    const char* name;
    std::function<void()> put;
    const char* why;
  };
  const Case cases[] = {
      {"without its last 4 KB", [&] { copyPart(guide, "zarbuto-20170301.db", size - 4096); },
       "damaged zarbuto-20170301.db"},
      {"its first 64 KB", [&] { copyPart(guide, "zarbuto-20170301.db", 65536); },
       "damaged zarbuto-20170301.db"},
      {"cut inside a page", [&] { copyPart(guide, "zarbuto-20170301.db", size - 4096 + 100); },
       "damaged zarbuto-20170301.db"},
      {"its first half page", [&] { copyPart(guide, "zarbuto-20170301.db", 500); },
       "damaged zarbuto-20170301.db"},
      {"empty", [&] { copyPart(guide, "zarbuto-20170301.db", 0); }, "damaged zarbuto-20170301.db"},
      {"whole, another key",
       [&] { writeGuide(test::smallGuide(), "zarbuto-20170301.db", "another key"); },
       "unreadable zarbuto-20170301.db"},
      {"whole pages of something else",
       [&] {
         std::ofstream out(documentsFile("x.zbq"), std::ios::binary);
         out << std::string(8192, 'z');
       },
       "unreadable x.zbq"},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(documents())) fs::remove_all(entry.path());
    c.put();
    attempt();
    EXPECT_EQ(attempt(), c.why) << c.name;
    EXPECT_FALSE(restaurants_->ready()) << c.name;
  }
}

TEST_F(CopyInWatchTest, AFileUnderANameTheAppDoesNotTakeIsNamed) {
  const std::string guide = bigGuide();
  fs::copy_file(guide, documentsFile("guide.db"));
  fs::create_directory(documentsFile("a folder"));
  std::ofstream(documentsFile(".hidden")) << "x";
  EXPECT_EQ(attempt(), "misnamed guide.db");
  EXPECT_EQ(attempt(), "misnamed guide.db");  // attempts go on
  fs::rename(documentsFile("guide.db"), documentsFile("zarbuto-20170301.db"));
  EXPECT_EQ(attempt(), "arriving zarbuto-20170301.db");
  EXPECT_EQ(attempt(), "opened");
}

}  // namespace
