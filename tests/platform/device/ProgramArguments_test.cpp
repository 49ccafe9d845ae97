/*
 * Tests reading the program's command line into ProgramArguments and starting the device from it.
 * `describe` flattens one read into a single text, so that each parsing case is one row of a
 * table. StartDeviceTest puts `--home` with a temporary folder in front of every start's flags,
 * can write a Library/device.json file into it, and clears the container home when each test ends.
 * The start tests cover how flags override the device file, how a bad value stops the start before
 * the home is made, how a script run makes the clock and random draws repeatable, and how the home
 * folder is checked, made and reported.
 */
#include "platform/device/ProgramArguments.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/device/DeviceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Random.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// The arguments as a short text, or "error: …".
std::string describe(const std::vector<std::string>& args) {
  // `read` gives either the parsed arguments or an error text; the std::string alternative of the
  // variant is the error.
  auto read = ProgramArguments::read(args);
  if (auto* error = std::get_if<std::string>(&read)) return "error: " + *error;
  const auto& a = std::get<ProgramArguments>(read);
  std::string out = "home=" + a.home + " script=" + a.script.value_or("-");
  if (a.help) out += " help";
  if (a.tally) out += " tally";
  // The work limit is printed only when it differs from the script default, so that most expected
  // texts stay short.
  if (a.workLimit != AnswerRule::kScriptWorkLimit) {
    char limit[32];
    // %g drops trailing zeros: 1 prints as "1", 0.25 as "0.25" and 3600 as "3600".
    std::snprintf(limit, sizeof limit, " work-limit=%g", a.workLimit);
    out += limit;
  }
  for (const auto& flag : a.deviceFlags) out += " " + flag;
  return out;
}

TEST(ProgramArgumentsTest, ReadsTheHomeTheScriptAndTheDeviceFlags) {
  // From the table: the work limit must be above 0 and at most 3600, and "1e3" is refused even
  // though 1000 lies in that range. An empty `--home` fails like a missing one, a bare word is an
  // unknown argument, and device flags come back in the order given, with `--device-language`
  // appearing as `--language`.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "home= script=-"},
      {{"--home", "/tmp/h", "--script", "s.txt"}, "home=/tmp/h script=s.txt"},
      {{"--carrier", "368", "--sms", "--model", "iPad"},
       "home= script=- --carrier 368 --sms --model iPad"},
      {{"--device-language", "es", "--language", "en"},
       "home= script=- --language es --language en"},
      {{"--no-carrier", "--no-sms", "--no-location", "--screen", "375x667@2", "--location",
        "23.1,-82.4"},
       "home= script=- --no-carrier --no-sms --no-location --screen 375x667@2 --location "
       "23.1,-82.4"},
      {{"--help"}, "home= script=- help"},
      {{"--script", "s.txt", "--tally"}, "home= script=s.txt tally"},
      {{"--home"}, "error: --home needs a path"},
      {{"--home", ""}, "error: --home needs a path"},
      {{"--script"}, "error: --script needs a path"},
      {{"--carrier"}, "error: --carrier needs a value"},
      {{"--device-language"}, "error: --device-language needs a value"},
      {{"--script", "s.txt", "--work-limit", "1"}, "home= script=s.txt work-limit=1"},
      {{"--work-limit", "0.25"}, "home= script=- work-limit=0.25"},
      {{"--work-limit", "3600"}, "home= script=- work-limit=3600"},
      {{"--work-limit"}, "error: --work-limit needs a number of seconds"},
      {{"--work-limit", "0"},
       "error: --work-limit takes a number of seconds more than 0 and at most 3600, not \"0\""},
      {{"--work-limit", "-1"},
       "error: --work-limit takes a number of seconds more than 0 and at most 3600, not \"-1\""},
      {{"--work-limit", "3600.5"},
       "error: --work-limit takes a number of seconds more than 0 and at most 3600, not "
       "\"3600.5\""},
      {{"--work-limit", "1e3"},
       "error: --work-limit takes a number of seconds more than 0 and at most 3600, not "
       "\"1e3\""},
      {{"--work-limit", "ten"},
       "error: --work-limit takes a number of seconds more than 0 and at most 3600, not "
       "\"ten\""},
      {{"--verbose"}, "error: unknown argument --verbose"},
      {{"guide.db"}, "error: unknown argument guide.db"},
  };
  for (const auto& [args, expected] : cases) {
    std::string line;
    // The joined arguments are printed on failure to show which case went wrong.
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(describe(args), expected) << line;
  }
}

class StartDeviceTest : public testing::Test {
 protected:
  // Clears the container home so that the next test does not find this test's temporary folder
  // still set.
  ~StartDeviceTest() override { setContainerHome(""); }

  ProgramArguments arguments(std::vector<std::string> args) {
    // Every start gets this test's folder as its home; std::get throws if reading failed, so only
    // valid arguments are passed here.
    args.insert(args.begin(), {"--home", home_.path()});
    return std::get<ProgramArguments>(ProgramArguments::read(args));
  }
  void writeDeviceFile(const std::string& json) {
    std::filesystem::create_directories(home_.file("Library"));
    std::ofstream(home_.file("Library/device.json")) << json;
  }

  test::TempDir home_;
};

TEST_F(StartDeviceTest, TheFlagsGoOverTheContainersDeviceFile) {
  // The file says iPad, carrier 214 and no texting; the flags override the carrier (368) and
  // texting, while the model comes from the file.
  writeDeviceFile(R"({"model": "iPad", "carrierCountryCode": "214", "canSendText": false})");
  ASSERT_EQ(arguments({"--carrier", "368", "--sms", "--device-language", "es"}).startDevice(),
            std::nullopt);
  EXPECT_EQ(containerHome(), home_.path());
  const DeviceSettings& device = currentDeviceSettings();
  EXPECT_EQ(device.modelName, "iPad");
  EXPECT_EQ(device.carrierCountryCode, "368");
  EXPECT_TRUE(device.canSendText);
  // The message composer's class check reports the same texting setting as the device settings.
  EXPECT_TRUE(MFMessageComposeViewController::canSendText());
  EXPECT_EQ(device.preferredLanguages, std::vector<std::string>{"es"});
}

TEST_F(StartDeviceTest, ABadDeviceFileOrFlagValueStopsTheStartBeforeTheHomeIsMade) {
  // The carrier code must be three digits, so the two-digit "36" is refused, just as "abc" is
  // below.
  EXPECT_EQ(arguments({"--carrier", "36"}).startDevice(),
            "--carrier: a carrier's mobile country code is three digits, not \"36\"");
  const std::string missing = home_.file("not-yet");
  std::vector<std::string> notices;
  EXPECT_EQ(
      std::get<ProgramArguments>(ProgramArguments::read({"--home", missing, "--carrier", "abc"}))
          .startDevice(&notices),
      "--carrier: a carrier's mobile country code is three digits, not \"abc\"");
  // The home does not exist yet and is still not made, and no notice is given, so flag values are
  // checked before the home is created.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(notices.empty());
  // A field of the wrong type in the device file fails the start, and the error names the field.
  writeDeviceFile("{\"model\": 3}");
  const auto error = arguments({}).startDevice();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("\"model\": expected a text"), std::string::npos) << *error;
}

TEST_F(StartDeviceTest, AScriptRunsOnTheManualClockWithTheSameRandomDrawsEachTime) {
  auto draws = [] {
    std::vector<uint32_t> out;
    // A bound of 0 gives 0, as checked just below.
    for (uint32_t bound : {2u, 10u, 1000u, 7u, 0u})
      out.push_back(platform::arc4random_uniform(bound));
    return out;
  };
  ASSERT_EQ(arguments({"--script", "s.txt"}).startDevice(), std::nullopt);
  EXPECT_TRUE(isManualClock());
  const double start = now();
  const auto first = draws();
  EXPECT_EQ(first.back(), 0u);
  // Starting again with a script repeats the same draws and leaves the clock where it was, so each
  // script start resets both.
  ASSERT_EQ(arguments({"--script", "s.txt"}).startDevice(), std::nullopt);
  EXPECT_EQ(draws(), first);
  EXPECT_EQ(now(), start);

  // Without a script the clock is not manual.
  ASSERT_EQ(arguments({}).startDevice(), std::nullopt);
  EXPECT_FALSE(isManualClock());
}

TEST_F(StartDeviceTest, TheHomeMustBeAFolderAndIsMadeWhenMissing) {
  const std::string file = home_.file("a-file");
  std::ofstream(file) << "not a folder";
  std::vector<std::string> notices;
  auto start = [&notices](const std::string& home) {
    notices.clear();
    return std::get<ProgramArguments>(ProgramArguments::read({"--home", home}))
        .startDevice(&notices);
  };
  // A plain file given as home is refused, and no notice is given.
  EXPECT_EQ(start(file), "the data container " + file + " is not a folder");
  EXPECT_TRUE(notices.empty());

  const std::string missing = home_.file("new/home");
  // A missing home is made, with one notice; the second start finds it and gives none.
  EXPECT_EQ(start(missing), std::nullopt);
  EXPECT_EQ(notices, std::vector<std::string>{"made the data container folder " + missing});
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_EQ(start(missing), std::nullopt);
  EXPECT_TRUE(notices.empty());
  // Only Library may remain, so whatever the start writes to test the folder must be removed
  // again.
  for (const auto& entry : std::filesystem::directory_iterator(missing))  // no probe left
    EXPECT_EQ(entry.path().filename(), "Library");

  // A path below a plain file cannot be made, and the system's error text ends the message.
  EXPECT_EQ(start(file + "/below"),
            "cannot make the data container folder " + file + "/below: Not a directory");
}

TEST_F(StartDeviceTest, AHomeThatCannotBeWrittenIsReportedAtTheStart) {
  // Permission bits do not stop the superuser, so the read-only case could not occur.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
  const std::string home = home_.file("read-only");
  std::filesystem::create_directories(home);
  std::filesystem::permissions(
      home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::vector<std::string> notices;
  // A home that cannot be written still starts (nullopt), but yields exactly one notice beginning
  // with the text below.
  EXPECT_EQ(
      std::get<ProgramArguments>(ProgramArguments::read({"--home", home})).startDevice(&notices),
      std::nullopt);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].find("the data container " + home + " cannot be written ("), 0u)
      << notices[0];
  // Restores write permission so the temporary folder can be removed afterwards.
  std::filesystem::permissions(home, std::filesystem::perms::owner_all);
}

TEST(ProgramUsageTest, NamesTheFlagsAndTheCommands) {
  // The name passed in appears in the first usage line.
  const std::string usage = ProgramArguments::usage("zarbuto");
  for (const char* word : {"usage: zarbuto", "--home DIR", "--script FILE", "--work-limit SECONDS",
                           "--tally", "--carrier MCC", "--sms", "--model NAME",
                           "--device-language CODE", "tap TEXT", "wait SECONDS"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
