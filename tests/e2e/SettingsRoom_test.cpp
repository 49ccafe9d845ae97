// A person's notes and the app's other settings share one settings file, as a person meets it
// at the terminal with a relaunch: notes never take the room of My places, and what a person
// keeps never takes the room of what the update checker learns; a change that cannot be stored
// is said, never silent. A note holds any character a person types, and the file holds it so
// that a standard reader reads it as it was. A note refused as its card leaves says what became
// of it.
//
// The settings files that notes filled are written before the launch (typing megabytes through
// the terminal would be slow): as an earlier version left them (the XML form), or with the
// app's own writer, with the notes at their bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/XmlPropertyList.h"
#include "support/PythonPlist.h"
#include "support/SettingsFill.h"
#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using platform::NSUserDefaults;
using testing::HasSubstr;
using testing::Not;

const std::string kOpenCard = "tap Places\ntap Bodegón 1830\nswipe up\n";
const std::string kUpToDate = "The guide is up to date";
const std::string kNewer = "\"A newer guide is available\\n(version 1.0.20170301)\"";

std::string repeated(const std::string& unit, size_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) text += unit;
  return text;
}

class SettingsRoomTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    copyInSampleGuide();  // of 1 March 2017; the server offers one of 15 March
    server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/zarbuto-20170315.db"));
    environment_.push_back({"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()});
    std::filesystem::create_directories(home() + "/Library/Preferences");
  }
  std::string settingsFile() const {
    return home() + "/Library/Preferences/com.zarbuto.guide.plist";
  }
  // A note of `length` characters, the first a letter of its own and the rest `unit`s: no two
  // notes are equal (the file would hold an equal text once).
  static std::string note(size_t i, size_t length, const std::string& unit) {
    return std::string(1, char('A' + i)) + repeated(unit, length - 1);
  }
  // Stores notes of these many characters on places 1000, 1001, …, with the app's writer.
  void writeNotes(const std::vector<size_t>& lengths, const std::string& unit) {
    NSUserDefaults settings(settingsFile());
    for (size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_EQ(settings.setString("notes_" + std::to_string(1000 + i), note(i, lengths[i], unit)),
                NSUserDefaults::SetResult::stored);
    }
  }
  // The same notes as an earlier version wrote them: in the XML form.
  void writeEarlierNotes(const std::vector<size_t>& lengths, const std::string& unit) {
    platform::PlistDictionary notes;
    for (size_t i = 0; i < lengths.size(); ++i)
      notes["notes_" + std::to_string(1000 + i)] = note(i, lengths[i], unit);
    std::ofstream(settingsFile(), std::ios::binary) << platform::writeXmlPlist(notes);
  }

  test::TestHTTPServer server_;
};

// The issue's own file: notes of 1,000,000, 1,000,000, 1,000,000 and 355,348 "&" (five bytes
// each in the XML form), the 16,777,213 bytes an earlier version let them fill. My places and the
// update check still store.
TEST_F(SettingsRoomTest, AFileAnEarlierVersionsNotesFilledLeavesRoomForMyPlacesAndTheUpdateCheck) {
  writeEarlierNotes({1'000'000, 1'000'000, 1'000'000, 355'348}, "&");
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

// Notes at their bound (six of a million "é", two bytes each in the file, and one of 250,000):
// the next note that would pass it is refused and said, while a place is filed in My places and
// kept after a relaunch, and the update check stores what it found.
TEST_F(SettingsRoomTest, NotesAtTheirBoundRefuseTheNextNoteButLeaveMyPlacesTheirRoom) {
  writeNotes({1'000'000, 1'000'000, 1'000'000, 1'000'000, 1'000'000, 1'000'000, 250'000}, "é");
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

// What a person keeps fills its whole room: filing a place is said, not silent; the update check
// still stores the newer guide it found (the app's own room), so the guide is never called up
// to date and the next launch need not check again.
TEST_F(SettingsRoomTest, APersonsFullRoomIsSaidAndLeavesTheUpdateCheckItsRoom) {
  {
    NSUserDefaults settings(settingsFile());
    ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(settings, "notes_1000", 16));
  }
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
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u) << "the newer guide was remembered";
}

// Every text a person can type is stored and shown again exactly after a relaunch: a pasted
// line break (a vertical tab) and a control character among them. A standard reader of the
// settings file (Python's plistlib) reads the note as it was typed, and every other value as
// the app reads it.
TEST_F(SettingsRoomTest, ANoteHoldingControlCharactersIsStoredAndShownAfterARelaunch) {
  const struct {
    std::string place;
    std::string typed;
    std::string shown;
  } cases[] = {
      {"Bodegón 1830", "Line one\vLine two", "Line one\\u{b}Line two"},
      {"Café Obispo 52", "\x01", "\\u{1}"},
      {"Al Mar y Más",
       "ab\vcd\x01"
       "ef",
       "ab\\u{b}cd\\u{1}ef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string openCard = "tap Places\ntap " + c.place + "\nswipe up\n";
    const auto run = runScript(openCard + "type " + c.typed + "\nreturn\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_THAT(run.step(4).screen, Not(HasSubstr("alert ")));
    const auto again = runScript(openCard);
    ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
    EXPECT_THAT(again.step(2).screen, HasSubstr("] text \"" + c.shown + "\"\n"));

    const std::optional<platform::PlistValue> stored =
        platform::readPlistFile(settingsFile(), NSUserDefaults::kMaxFileBytes);
    ASSERT_TRUE(stored && stored->isDictionary());
    bool noted = false;
    for (const auto& [key, value] : stored->asDictionary())
      noted = noted || (key.starts_with("notes_") && value == platform::PlistValue(c.typed));
    EXPECT_TRUE(noted) << stored->description();
    EXPECT_EQ(test::pythonReading(settingsFile(), *stored), "same");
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

// The settings a standard writer makes (Python's plistlib, as the platform's own defaults:
// every equal text written once): 30 keys over two texts of 1.5 MB, a note on Bodegón 1830 and a
// pending patch that is gone, 3.0 MB. A new note is saved, the update check stores what it found,
// the launch forgets the patch, and the next launch shows both notes: nothing is set aside.
TEST_F(SettingsRoomTest, AFileOfSharedValuesKeepsItsNoteAndTakesNewOnes) {
  ASSERT_TRUE(test::pythonWriting(
      settingsFile(),
      "{**{'key-%02d' % i: ('a' if i % 2 else 'b') * 1_500_000 for i in range(30)},"
      " 'notes_10': 'Mesa junto a la ventana',"
      " 'patch-available': '/elsewhere/zarbuto-20170301-20170315.db'}"));
  const uintmax_t made = std::filesystem::file_size(settingsFile());
  const std::string openOther = "tap Places\ntap Café Obispo 52\nswipe up\n";
  const auto run = runScript(openOther +
                             "type Pedir el flan\n"
                             "return\n"  // 4
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap Information\n");  // 7
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(4).screen, Not(HasSubstr("alert ")));
  EXPECT_THAT(run.step(7).screen, HasSubstr(kNewer));
  EXPECT_LT(std::filesystem::file_size(settingsFile()), made + 1000);
  const auto again = runScript(kOpenCard + "tap [back]\n" + openOther);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(2).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
  EXPECT_THAT(again.step(6).screen, HasSubstr("] text \"Pedir el flan\"\n"));
  EXPECT_THAT(run.result.err + again.result.err, Not(HasSubstr("set aside")));
}

// An earlier version that reads only the XML form set this version's settings aside and kept a
// province of its own: this version takes back the person's note and My places, and keeps the
// newer province.
TEST_F(SettingsRoomTest, SettingsAnEarlierVersionSetAsideAreTakenBack) {
  {
    NSUserDefaults settings(settingsFile());
    ASSERT_EQ(settings.setString("notes_10", "Mesa junto a la ventana"),
              NSUserDefaults::SetResult::stored);
    ASSERT_EQ(settings.setObject("favoritos", platform::PlistArray{10}),
              NSUserDefaults::SetResult::stored);
  }
  std::filesystem::rename(settingsFile(), settingsFile() + ".corrupt-20170310");
  std::ofstream(settingsFile(), std::ios::binary)
      << platform::writeXmlPlist(platform::PlistDictionary{{"Province", 1}});
  const auto run = runScript("tap [menu]\ntap My places\ntap [menu]\ntap Search\n" + kOpenCard);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(run.step(6).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
  EXPECT_THAT(run.result.err, HasSubstr("com.zarbuto.guide.plist.corrupt-20170310 that was set "
                                        "aside reads whole; 2 settings it held"));
}

}  // namespace
