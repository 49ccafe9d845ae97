// A person's notes and the app's other settings share one settings file, as a person meets it
// at the terminal with a relaunch: notes never take the room of My places and of what the update
// checker learns; a change that cannot be stored is said, never silent, and the update checker
// never calls the guide up to date when it could not store that a newer one is served. A note
// holds any character a person types. A note refused as its card leaves says what became of it.
//
// The settings files that notes filled are written before the launch with the app's own writer
// (typing megabytes through the terminal would be slow): as an earlier version left them, or
// with the notes at their bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using platform::NSUserDefaults;
using testing::HasSubstr;
using testing::Not;

const std::string kOpenCard = "tap Places\ntap Bodegón 1830\nswipe up\n";
const std::string kUpToDate = "The guide is up to date";
const std::string kNewer = "\"A newer guide is available\\n(version 1.0.20170301)\"";

class SettingsRoomTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    copyInSampleGuide();  // of 1 March 2017; the server offers one of 15 March
    server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/zarbuto-20170315.db"));
    environment_.push_back({"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()});
  }
  std::string settingsFile() const {
    return home() + "/Library/Preferences/com.zarbuto.guide.plist";
  }
  // Stores notes of these many "&" (five bytes each in the file) on places 1000, 1001, …, as
  // the app's writer does; with `room`, the last note is made as long as leaves that many bytes
  // of the settings file's bound.
  void writeNotes(const std::vector<size_t>& lengths, std::optional<size_t> room = {}) {
    std::filesystem::create_directories(home() + "/Library/Preferences");
    NSUserDefaults settings(settingsFile());
    for (size_t i = 0; i < lengths.size(); ++i) {
      const std::string key = "notes_" + std::to_string(1000 + i);
      ASSERT_EQ(settings.setString(key, std::string(lengths[i], '&')),
                NSUserDefaults::SetResult::stored);
      if (room && i + 1 == lengths.size()) {
        settings.setString(key, "");
        const size_t used = std::filesystem::file_size(settingsFile());
        ASSERT_EQ(
            settings.setString(key, std::string(NSUserDefaults::kMaxFileBytes - used - *room, 'a')),
            NSUserDefaults::SetResult::stored);
      }
    }
  }

  test::TestHTTPServer server_;
};

// The issue's own file: notes of 1,000,000, 1,000,000, 1,000,000 and 355,348 characters, the
// 16,777,213 bytes an earlier version let them fill. My places and the update check still store.
TEST_F(SettingsRoomTest, AFileAnEarlierVersionsNotesFilledLeavesRoomForMyPlacesAndTheUpdateCheck) {
  writeNotes({1'000'000, 1'000'000, 1'000'000, 355'348});
  // 16,777,096 bytes: the 16,777,213 held a few other keys besides.
  ASSERT_GT(std::filesystem::file_size(settingsFile()), 16'777'000u);
  ASSERT_LE(std::filesystem::file_size(settingsFile()), 16u * 1024 * 1024);
  const auto run = runScript(kOpenCard +
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"  // 5
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap Information\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(5).screen, Not(HasSubstr("alert ")));
  EXPECT_THAT(run.step(8).screen, HasSubstr(kNewer));
  const auto again = runScript("tap [menu]\ntap My places\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u) << "the newer guide was remembered";
}

// Notes at their bound: the next note that would pass it is refused and said, while a place is
// filed in My places and kept after a relaunch, and the update check stores what it found.
TEST_F(SettingsRoomTest, NotesAtTheirBoundRefuseTheNextNoteButLeaveMyPlacesTheirRoom) {
  writeNotes({1'000'000, 1'000'000, 500'000});  // 12.5 MB of the 12.6 MB notes may take
  const auto run = runScript(kOpenCard + "type " + std::string(100'000, '&') +
                             "\n"
                             "return\n"  // 4
                             "alert OK\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"  // 8
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap Information\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(4).screen,
              HasSubstr("alert \"The note was not saved\" \"Your notes together fill the room the "
                        "app keeps for notes. Shorten this note or empty others to save it; the "
                        "note saved before is kept.\"\n"));
  EXPECT_THAT(run.step(8).screen, Not(HasSubstr("alert ")));
  EXPECT_THAT(run.step(11).screen, HasSubstr(kNewer));
  const auto again = runScript("tap [menu]\ntap My places\ntap [menu]\ntap Search\n" + kOpenCard);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(again.step(6).screen, HasSubstr("row [0,11] \"MY NOTES ON BODEGÓN 1830\" text \"\""));
  EXPECT_THAT(again.result.err, Not(HasSubstr("set aside")));
}

// A settings file with no room left at all: filing a place is said, not silent, and the update
// check that cannot store the newer guide it found never calls the guide up to date, in this run
// or the next.
TEST_F(SettingsRoomTest, AFullSettingsFileIsSaidAndNeverLeadsToUpToDate) {
  writeNotes({1'000'000}, 16);
  const auto run = runScript(kOpenCard +
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"  // 5
                             "alert OK\n"
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap Information\n");  // 9
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(5).screen,
              HasSubstr("alert \"The change was not saved\" \"The app's settings are full, so "
                        "this change was not kept. Shorten or empty some notes to make room, then "
                        "try again.\"\n"));
  EXPECT_THAT(run.step(9).screen, HasSubstr(kNewer));
  EXPECT_THAT(run.result.out, Not(HasSubstr(kUpToDate)));
  const auto again = runScript("tap [menu]\ntap Information\ntap [menu]\ntap My places\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(1).screen, HasSubstr(kNewer));
  EXPECT_THAT(again.result.out, Not(HasSubstr(kUpToDate)));
  EXPECT_THAT(again.step(3).screen, Not(HasSubstr("Bodegón 1830")));
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 2u) << "the next launch checked again";
}

// Every text a person can type is stored and shown again exactly after a relaunch: a pasted
// line break (a vertical tab) and a control character among them.
TEST_F(SettingsRoomTest, ANoteHoldingControlCharactersIsStoredAndShownAfterARelaunch) {
  const struct {
    std::string place;
    std::string typed;
    std::string shown;
  } cases[] = {
      {"Bodegón 1830", "Line one\vLine two", "Line one\\u{b}Line two"},
      {"Café Obispo 52", "\x01", "\\u{1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string openCard = "tap Places\ntap " + c.place + "\nswipe up\n";
    const auto run = runScript(openCard + "type " + c.typed + "\nreturn\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_THAT(run.step(4).screen, Not(HasSubstr("alert ")));
    const auto again = runScript(openCard);
    ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
    EXPECT_THAT(again.step(2).screen, HasSubstr("row [0,11] text \"" + c.shown + "\"\n"));
  }
}

// A note over the length bound, then back without the return key: the card and its text are
// gone, so the alert says what became of the note and what was kept, and asks for nothing.
TEST_F(SettingsRoomTest, ANoteRefusedAsItsCardLeavesSaysWhatWasKept) {
  const auto run = runScript(kOpenCard + "type Mesa junto a la ventana\nreturn\ntype " +
                             std::string(1'000'001, 'x') + "\ntap [back]\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  const std::string& places = run.step(6).screen;
  EXPECT_THAT(places, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(places,
              HasSubstr("alert \"The note was not saved\" \"Your note on Bodegón 1830 held more "
                        "than a million characters, the most a note holds; the note saved before "
                        "is kept.\"\n  action \"OK\"\n"));
  EXPECT_THAT(places, Not(HasSubstr("Shorten")));
  const auto again = runScript(kOpenCard);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(2).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
}

}  // namespace
