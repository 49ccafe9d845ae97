#include "platform/foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/XmlPropertyList.h"
#include "support/Gate.h"
#include "support/ScopedContainer.h"

extern char** environ;

namespace platform {
namespace {

std::string readDefaultsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeDefaultsFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

PlistDictionary everyKind() {
  return {
      {"bool", true},
      {"int", int64_t{-42}},
      {"big", int64_t{9'000'000'000'000}},
      {"double", 2.5},
      {"text", "ñandú \"quoted\" <&>"},
      {"date", NSDate{1'800'000'000}},
      {"data", PlistData{0, 1, 254, 255}},
      {"array", PlistArray{1, "two", PlistArray{3.5}}},
      {"dict", PlistDictionary{{"a", 1}, {"b", PlistDictionary{{"c", false}}}}},
  };
}

TEST(NSUserDefaults, ValuesOfEveryKindSurviveAReload) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  for (const auto& [key, value] : everyKind()) defaults.setObject(key, value);
  EXPECT_EQ(defaults.filePath(), container.home() + "/Library/Preferences/com.zarbuto.guide.plist");

  NSUserDefaults::resetStandardUserDefaults();  // as a new process would start
  EXPECT_EQ(defaults.persistentDomain(), everyKind());
  EXPECT_TRUE(defaults.boolForKey("bool"));
  EXPECT_EQ(defaults.integerForKey("big"), 9'000'000'000'000);
  EXPECT_EQ(defaults.dateForKey("date"), NSDate{1'800'000'000});
  EXPECT_EQ(defaults.dataForKey("data"), (PlistData{0, 1, 254, 255}));
  EXPECT_EQ(defaults.arrayForKey("array")->size(), 3u);
  EXPECT_EQ(defaults.dictionaryForKey("dict")->at("a"), PlistValue(1));

  // Another store over the same file reads the same values.
  NSUserDefaults copy(defaults.filePath());
  EXPECT_EQ(copy.dictionaryRepresentation(), everyKind());
}

TEST(NSUserDefaults, RemovalSurvivesAReloadAndLeavesNoTemporaryFiles) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setString("keep", "yes");
  defaults.setString("drop", "no");
  defaults.removeObjectForKey("drop");
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("keep"), "yes");
  EXPECT_EQ(defaults.objectForKey("drop"), std::nullopt);
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(container.home() + "/Library/Preferences")) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"com.zarbuto.guide.plist"});
}

// Runs in a child process started by ValuesSurviveAnotherProcess: it checks what the parent
// wrote and adds a value of its own.
TEST(NSUserDefaultsChild, ReadsAndWrites) {
  const char* home = std::getenv("ZARBUTO_TEST_CHILD_CONTAINER");
  if (home == nullptr) GTEST_SKIP() << "only run as a child process";
  setContainerHome(home);
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("from-parent"), "hola");
  EXPECT_EQ(defaults.integerForKey("count"), 7);
  defaults.setInteger("count", 8);
  defaults.setString("from-child", "adiós");
}

TEST(NSUserDefaults, ValuesSurviveAnotherProcess) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setString("from-parent", "hola");
  defaults.setInteger("count", 7);

  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=NSUserDefaultsChild.ReadsAndWrites";
  std::string brief = "--gtest_brief=1";
  std::vector<char*> argv = {exe.data(), filter.data(), brief.data(), nullptr};
  setenv("ZARBUTO_TEST_CHILD_CONTAINER", container.home().c_str(), 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  unsetenv("ZARBUTO_TEST_CHILD_CONTAINER");
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults.integerForKey("count"), 8);
  EXPECT_EQ(defaults.stringForKey("from-child"), "adiós");
}

// Unreadable is also what the checks before parsing refuse: a NUL byte, a declared entity, a file
// over the size cap.
TEST(NSUserDefaults, CorruptFileIsSetAsideAndTheAppStartsFromRegisteredDefaults) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setBool("show-closed-places", true);
  std::string path = defaults.filePath();
  std::string dir = std::filesystem::path(path).parent_path().string();

  const std::string head = "<?xml version=\"1.0\"?><plist><dict><key>";
  const std::vector<std::string> junks = {
      head + "broken",
      head + "a</key><string>nul" + std::string(1, '\0') + "</string></dict></plist>",
      "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"x\">]><plist><dict><key>a</key>"
      "<string>&a;</string></dict></plist>",
      head + "big</key><string>" + std::string(NSUserDefaults::kMaxFileBytes, 'x') +
          "</string></dict></plist>",
  };
  for (int round = 1; round <= int(junks.size()); ++round) {
    const std::string& junk = junks[size_t(round - 1)];
    writeDefaultsFile(path, junk);
    NSUserDefaults::resetStandardUserDefaults();
    LogCapture console;
    defaults.registerDefaults({{"show-closed-places", false}, {"Province", 1}});
    EXPECT_FALSE(defaults.boolForKey("show-closed-places"));
    EXPECT_EQ(defaults.integerForKey("Province"), 1);
    // Named after the day of the manual clock.
    std::string aside = "com.zarbuto.guide.plist.corrupt-20270115";
    if (round > 1) aside += "-" + std::to_string(round);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"The user defaults file " + path +
                                       " is unreadable; it was set aside as " + aside +
                                       " and the app starts from the registered defaults"});
    EXPECT_TRUE(readDefaultsFile(dir + "/" + aside) == junk);  // kept as it was, not overwritten
    EXPECT_FALSE(std::filesystem::exists(path));

    defaults.setInteger("Province", 3);  // a fresh, readable file
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults.integerForKey("Province"), 3);
  }
}

TEST(NSUserDefaults, ARootThatIsNotADictionaryCountsAsCorrupt) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  std::string path = defaults.filePath();
  ASSERT_TRUE(writePlistFileAtomically(path, PlistValue(PlistArray{1, 2})));
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
  EXPECT_EQ(console.lines().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-20270115"));
}

TEST(NSUserDefaults, TypedReadsCoerceAsThePlatformDoes) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  struct Case {
    const char* name;
    std::optional<PlistValue> value;
    bool asBool;
    int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
  } cases[] = {
      {"absent", std::nullopt, false, 0, 0.0, std::nullopt},
      {"true", true, true, 1, 1.0, "1"},
      {"false", false, false, 0, 0.0, "0"},
      {"int 0", 0, false, 0, 0.0, "0"},
      {"int 7", 7, true, 7, 7.0, "7"},
      {"int -3", -3, true, -3, -3.0, "-3"},
      {"real 2.9", 2.9, true, 2, 2.9, "2.9"},
      {"real -2.9", -2.9, true, -2, -2.9, "-2.9"},
      {"real 0.4", 0.4, true, 0, 0.4, "0.4"},
      {"real 0", 0.0, false, 0, 0.0, "0"},
      {"real huge", 1e300, true, INT64_MAX, 1e300, "1e+300"},
      {"text YES", "YES", true, 0, 0.0, "YES"},
      {"text true", "True", true, 0, 0.0, "True"},
      {"text no", "no", false, 0, 0.0, "no"},
      {"text 12abc", "12abc", true, 12, 12.0, "12abc"},
      {"text 1.5x", " 1.5x", true, 1, 1.5, " 1.5x"},
      {"text -4", "-4", true, -4, -4.0, "-4"},
      {"text 0", "0", false, 0, 0.0, "0"},
      {"text abc", "abc", false, 0, 0.0, "abc"},
      {"text comma", "1,5", true, 1, 1.0, "1,5"},
      {"date", NSDate{5}, false, 0, 0.0, std::nullopt},
      {"array", PlistArray{1}, false, 0, 0.0, std::nullopt},
      {"data", PlistData{1}, false, 0, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.value) {
      defaults.setObject("k", *c.value);
    } else {
      defaults.removeObjectForKey("k");
    }
    EXPECT_EQ(defaults.boolForKey("k"), c.asBool) << c.name;
    EXPECT_EQ(defaults.integerForKey("k"), c.asInteger) << c.name;
    EXPECT_EQ(defaults.doubleForKey("k"), c.asDouble) << c.name;
    EXPECT_EQ(defaults.stringForKey("k"), c.asString) << c.name;
  }
}

TEST(NSUserDefaults, KindSpecificReadsAnswerOnlyForTheirKind) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setObject("list", PlistArray{1, 2});
  EXPECT_TRUE(defaults.arrayForKey("list"));
  EXPECT_FALSE(defaults.dictionaryForKey("list"));
  EXPECT_FALSE(defaults.dataForKey("list"));
  EXPECT_FALSE(defaults.dateForKey("list"));
  EXPECT_FALSE(defaults.stringForKey("list"));
}

TEST(NSUserDefaults, ApplicationDomainWinsOverRegisteredDefaults) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.registerDefaults({{"a", 1}, {"b", 2}});
  defaults.registerDefaults({{"b", 3}});  // merges: "a" stays registered
  defaults.setInteger("c", 4);
  defaults.setInteger("a", 10);
  EXPECT_EQ(defaults.dictionaryRepresentation(), (PlistDictionary{{"a", 10}, {"b", 3}, {"c", 4}}));
  defaults.removeObjectForKey("a");
  EXPECT_EQ(defaults.integerForKey("a"), 1);  // back to the registered value

  NSUserDefaults::resetStandardUserDefaults();  // registered defaults are not stored
  EXPECT_EQ(defaults.dictionaryRepresentation(), (PlistDictionary{{"c", 4}}));
}

TEST(NSUserDefaults, ObserversHearChangesOfWhatTheKeyReads) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  std::vector<std::string> heard;
  ObserverToken token = defaults.observeKey("dev-enable-subscribe", [&] {
    heard.push_back(defaults.boolForKey("dev-enable-subscribe") ? "on" : "off");
  });
  ObserverToken other = defaults.observeKey("other", [&] { heard.push_back("other"); });

  defaults.registerDefaults({{"dev-enable-subscribe", false}});  // absent → false: a change
  defaults.setBool("dev-enable-subscribe", true);
  defaults.setBool("dev-enable-subscribe", true);               // same value: nothing
  defaults.registerDefaults({{"dev-enable-subscribe", true}});  // hidden by the app domain
  defaults.removeObjectForKey("dev-enable-subscribe");          // still reads true: nothing
  defaults.setBool("dev-enable-subscribe", false);
  token.reset();
  defaults.setBool("dev-enable-subscribe", true);  // no longer observed
  EXPECT_EQ(heard, (std::vector<std::string>{"off", "on", "off"}));
}

TEST(NSUserDefaults, AnObserverMayEndItsOwnAndOthersObservationsWhileBeingCalled) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  int first = 0, second = 0;
  ObserverToken secondToken;
  ObserverToken firstToken = defaults.observeKey("k", [&] {
    ++first;
    firstToken.reset();
    secondToken.reset();  // its owner went away: it must not be called now
  });
  secondToken = defaults.observeKey("k", [&] { ++second; });
  defaults.setInteger("k", 1);
  defaults.setInteger("k", 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(NSUserDefaults, TokenMayOutliveItsStore) {
  test::TempDir dir;
  ObserverToken token;
  {
    NSUserDefaults own(dir.file("own.plist"));
    token = own.observeKey("k", [] {});
  }
  token.reset();  // no crash, nothing to remove
  SUCCEED();
}

TEST(NSUserDefaults, UnstorableValuesAreRefusedWithOneLine) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  LogCapture console;
  // beyond the year 9999
  EXPECT_EQ(defaults.setObject("far", PlistArray{NSDate{1e13}}),
            NSUserDefaults::SetResult::notStorable);
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{
                "Attempt to set a value that cannot be stored in a property list for key far"});
  EXPECT_EQ(defaults.objectForKey("far"), std::nullopt);
  EXPECT_EQ(defaults.setString("broken", "a\xFF"), NSUserDefaults::SetResult::notStorable);
  EXPECT_EQ(defaults.setInteger("near", 1), NSUserDefaults::SetResult::stored);
  EXPECT_TRUE(defaults.synchronize());
}

// The file is bounded where it is written: every file the store writes reads back, however
// large its values (far beyond the checks on other property lists), and a change that would
// make it larger than its room is refused before anything is written, so nothing already stored
// is lost. What a person grows fills at most the person's room; the app's own keys still fit.
// The bound holds for the written form (a text that holds one letter beyond ASCII takes two
// bytes a letter there).
TEST(NSUserDefaults, EveryFileTheStoreWritesReadsBackAndAChangeOverItsRoomIsRefused) {
  using Room = NSUserDefaults::Room;
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  const PlistArray favourites{int64_t{10}, int64_t{20}};
  defaults.setObject("favoritos", favourites);
  const size_t room = NSUserDefaults::kPersonRoomBytes;
  const std::string large(room - 4096, 'a');  // far over what other property lists may hold
  ASSERT_EQ(defaults.setString("notes_10", large), NSUserDefaults::SetResult::stored);
  const std::string path = defaults.filePath();
  const uintmax_t written = std::filesystem::file_size(path);
  EXPECT_GT(written, room - 4096);
  EXPECT_LE(written, room);

  struct Case {
    const char* key;
    std::string value;
    Room room;
  };
  const Case refused[] = {
      {"notes_20", std::string(8192, 'b'), Room::person},  // a new key that does not fit
      {"notes_10", std::string(room, 'c'), Room::person},  // a larger value for a stored key
      // small, but twice larger when written
      {"notes_10", std::string(room / 2, 'd') + "é", Room::person},
      // the app's own room ends at the file's bound
      {"downloader-state", std::string(NSUserDefaults::kMaxFileBytes, 'e'), Room::app},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.key);
    LogCapture console;
    EXPECT_EQ(defaults.setString(c.key, c.value, c.room), NSUserDefaults::SetResult::noRoom);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.lines().front().starts_with("The value for key " + std::string(c.key) +
                                                    " is not stored: the user defaults file "
                                                    "would hold "));
    EXPECT_TRUE(defaults.stringForKey("notes_10") == large) << "the stored value stays";
    EXPECT_EQ(defaults.objectForKey("notes_20"), std::nullopt);
    EXPECT_EQ(std::filesystem::file_size(path), written) << "nothing was written";
  }
  // The app's own keys have their room however full the person's is.
  EXPECT_EQ(defaults.setString("full-db-url", std::string(8192, 'u'), Room::app),
            NSUserDefaults::SetResult::stored);
  // A person's change that does not make the file larger is taken past the person's room.
  EXPECT_EQ(defaults.setObject("favoritos", PlistArray{int64_t{11}, int64_t{21}}),
            NSUserDefaults::SetResult::stored);

  // A new process reads the whole file: nothing was set aside, nothing lost.
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_TRUE(defaults.stringForKey("notes_10") == large);
  EXPECT_EQ(defaults.arrayForKey("favoritos"), (PlistArray{int64_t{11}, int64_t{21}}));
  EXPECT_EQ(defaults.stringForKey("full-db-url"), std::string(8192, 'u'));
  EXPECT_TRUE(console.lines().empty());
  // Room made, the value fits again.
  defaults.setString("notes_10", "corta");
  defaults.setString("notes_20", std::string(8192, 'b'));
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("notes_10"), "corta");
  EXPECT_EQ(defaults.stringForKey("notes_20"), std::string(8192, 'b'));
}

// An earlier version wrote the XML form, up to 20 MiB; texts of ASCII letters and one other
// character take twice as much in the binary form. Such a file is read, and written again
// whole at the next change, the app's own keys included; the person's room stays full until
// the person empties it.
TEST(NSUserDefaults, AFileAnEarlierVersionFilledIsWrittenAgainWholeAndLeavesTheAppRoom) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  const std::string path = defaults.filePath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  PlistDictionary earlier;
  for (int i = 0; i < 20; ++i) {  // each its own text: none is shared in the file
    earlier["notes_" + std::to_string(i)] = std::string(1'040'000, char('a' + i)) + "ñ";
  }
  const std::string xml = writeXmlPlist(earlier);
  ASSERT_LE(xml.size(), 20u * 1024 * 1024);
  writeDefaultsFile(path, xml);
  NSUserDefaults::resetStandardUserDefaults();

  EXPECT_EQ(defaults.setString("downloader-state", "DownloadingPatch", NSUserDefaults::Room::app),
            NSUserDefaults::SetResult::stored);
  EXPECT_GT(std::filesystem::file_size(path), 2 * NSUserDefaults::kPersonRoomBytes);
  EXPECT_EQ(defaults.setString("notes_99", "nueva"), NSUserDefaults::SetResult::noRoom);
  EXPECT_EQ(defaults.setString("notes_0", "corta"), NSUserDefaults::SetResult::stored);
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults.stringForKey("downloader-state"), "DownloadingPatch");
  EXPECT_EQ(defaults.stringForKey("notes_0"), "corta");
  EXPECT_EQ(defaults.stringForKey("notes_19"), std::string(1'040'000, 'a' + 19) + "ñ");
  EXPECT_TRUE(console.lines().empty());
}

// A person's text holds any character, those XML cannot hold included: the file, in the binary
// form, keeps it as it is, and a new process reads it back exactly. A file an earlier version
// wrote in the XML form reads as it did, its escapes of such characters included, and the next
// change writes it in the binary form with the same values.
TEST(NSUserDefaults, AnyTextIsStoredAndReadBackExactlyAfterAReload) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  const std::vector<std::string> texts = {"Line one\vLine two", "\x01",
                                          std::string("a\0b\r\n\x1f", 6), "\xEF\xBF\xBE<&>"};
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(defaults.setString("notes_" + std::to_string(i), texts[i]),
              NSUserDefaults::SetResult::stored);
  }
  EXPECT_TRUE(readDefaultsFile(defaults.filePath()).starts_with("bplist00"));
  NSUserDefaults::resetStandardUserDefaults();  // as a new process would start
  LogCapture console;
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(defaults.stringForKey("notes_" + std::to_string(i)), texts[i]) << i;
  }
  EXPECT_TRUE(console.lines().empty());

  writeDefaultsFile(
      defaults.filePath(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "\t<key>notes_1</key>\n\t<string>a &lt;chars&gt;1&lt;/chars&gt;\tb&#13;</string>\n"
      "\t<key>notes_2</key>\n\t<string>ab<chars>B</chars>cd<chars>1</chars>ef</string>\n"
      "</dict>\n</plist>\n");
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("notes_1"), "a <chars>1</chars>\tb\r");
  EXPECT_EQ(defaults.stringForKey("notes_2"),
            "ab\vcd\x01"
            "ef");
  defaults.setInteger("Province", 3);
  EXPECT_TRUE(readDefaultsFile(defaults.filePath()).starts_with("bplist00"));
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("notes_1"), "a <chars>1</chars>\tb\r");
  EXPECT_EQ(defaults.stringForKey("notes_2"),
            "ab\vcd\x01"
            "ef");
}

// What the keys of a kind take in the file is at most what they add to it (exactly that once
// its references and offsets take four bytes, and nothing of theirs is shared); an equal text
// is counted once.
TEST(NSUserDefaults, TheBytesOfKeysWithAPrefixAreWhatTheyTakeInTheFile) {
  test::ScopedContainer container;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  PlistArray places;
  for (int64_t id = 100'000; id < 170'000; ++id) places.push_back(id);
  ASSERT_EQ(defaults.setObject("favoritos", places), NSUserDefaults::SetResult::stored);
  defaults.setString("notes", "not a note of a place");
  const uintmax_t before = std::filesystem::file_size(defaults.filePath());
  EXPECT_EQ(defaults.storedBytesOfKeysWithPrefix("notes_"), 0u);
  defaults.setString("notes_1", "<&>\x01\x02 x");
  defaults.setString("notes_22", std::string(1000, 'a'));
  defaults.setInteger("notes_3", 3);
  const uintmax_t notes = std::filesystem::file_size(defaults.filePath()) - before;
  EXPECT_EQ(defaults.storedBytesOfKeysWithPrefix("notes_"), notes);
  // A note equal to another refers to its text; as if, and once stored.
  const size_t shared =
      defaults.storedBytesOfKeysWithPrefixIf("notes_", "notes_4", std::string(1000, 'a'));
  EXPECT_EQ(shared - notes, binaryPlistEntrySize("notes_4", "", true));
  defaults.setString("notes_4", std::string(1000, 'a'));
  EXPECT_EQ(defaults.storedBytesOfKeysWithPrefix("notes_"), shared);
  EXPECT_EQ(std::filesystem::file_size(defaults.filePath()) - before, shared);
}

TEST(NSUserDefaults, FollowsTheContainer) {
  test::ScopedContainer first;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setString("where", "first");
  {
    test::TempDir other;
    setContainerHome(other.path());
    EXPECT_EQ(defaults.stringForKey("where"), std::nullopt);
    defaults.setString("where", "second");
    setContainerHome(first.home());
    EXPECT_EQ(defaults.stringForKey("where"), "first");
  }
}

TEST(NSUserDefaults, AFailedWriteIsReportedAndRetriedBySynchronize) {
  test::TempDir dir;
  std::string folder = dir.file("prefs");
  writeDefaultsFile(folder, "a file where the folder should be");
  NSUserDefaults own(folder + "/own.plist");
  {
    LogCapture console;
    EXPECT_EQ(own.setInteger("k", 1), NSUserDefaults::SetResult::notWritten);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Cannot write the user defaults file " +
                                                        folder + "/own.plist"});
    EXPECT_EQ(own.integerForKey("k"), 1);  // kept in memory meanwhile
    EXPECT_FALSE(own.synchronize());
    // Every later change says so too, the same value and removals included.
    EXPECT_EQ(own.setInteger("k", 1), NSUserDefaults::SetResult::notWritten);
    EXPECT_EQ(own.removeObjectForKey("absent"), NSUserDefaults::SetResult::notWritten);
    EXPECT_EQ(own.removeObjectForKey("k"), NSUserDefaults::SetResult::notWritten);
    EXPECT_EQ(own.setInteger("k", 1), NSUserDefaults::SetResult::notWritten);
  }
  std::filesystem::remove(folder);
  EXPECT_EQ(own.removeObjectForKey("absent"), NSUserDefaults::SetResult::stored);
  EXPECT_TRUE(own.synchronize());
  NSUserDefaults reread(folder + "/own.plist");
  EXPECT_EQ(reread.integerForKey("k"), 1);
}

// A write on its way to the disk (slow while other work floods it) holds no reader: the main
// thread reads the settings meanwhile. Writers take turns, and the file ends with every change.
TEST(NSUserDefaults, ReadingNeverWaitsForAnotherThreadsWriteToReachTheDisk) {
  test::TempDir dir;
  const std::string file = dir.file("own.plist");
  NSUserDefaults own(file);
  own.setString("a", "before");
  testsupport::Gate writing;
  testsupport::Gate done;
  bool released = false;
  setFileStepHook([&, first = true](std::string_view what, const std::string& path,
                                    const std::string&) mutable {
    if (what != "write" || !path.starts_with(file + ".tmp") || !first) return;
    first = false;
    writing.open();
    released = done.wait();
  });
  std::thread writer([&] { own.setString("a", "after"); });
  ASSERT_TRUE(writing.wait());
  EXPECT_EQ(own.stringForKey("a"), "after");  // read while the write is held
  EXPECT_EQ(own.integerForKey("absent"), 0);
  std::thread second([&] { own.setInteger("b", 2); });
  done.open();
  writer.join();
  second.join();
  setFileStepHook(nullptr);
  EXPECT_TRUE(released) << "a read waited for the write";
  NSUserDefaults reread(file);
  EXPECT_EQ(reread.stringForKey("a"), "after");
  EXPECT_EQ(reread.integerForKey("b"), 2);
}

}  // namespace
}  // namespace platform
