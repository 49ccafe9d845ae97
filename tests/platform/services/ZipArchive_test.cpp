/*
 * Tests creating and unpacking zip archives. ZipArchiveTest writes archives into a temporary
 * folder through createArchive, encrypted with a fixed password unless told otherwise, and the
 * tests unpack them with unzipFile or unzipEntry and compare folder listings and file bytes.
 * Failures are checked by error code and by the destination gaining nothing: wrong or missing
 * passwords, damaged or unreadable archives, entry names that lead out of the destination, also
 * through a folder link, and an entry flagged with an encryption the library cannot read. Other
 * tests cover keeping existing files when not overwriting, entries read from files, unpacking one
 * entry under a size limit, and exchange with the zip and unzip commands.
 */
#include "platform/services/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Zip-Test-Passw0rd";

// The string's bytes as stored, so non-ASCII text keeps its encoded bytes.
std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Read in binary mode so the bytes come back unchanged, for text and binary entries alike.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The names of everything under a folder, relative, sorted ("a", "d/", "d/b").
std::string listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders get a trailing "/", so an empty folder and an empty file list differently.
    names.push_back(fs::relative(entry.path(), folder).string() +
                    (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  std::string out;
  // Names are joined with single spaces; an empty folder gives "".
  for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

class ZipArchiveTest : public testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT, so a failed creation is reported but the path is still
  // returned. Passing std::nullopt as password gives an unencrypted archive; the default name
  // "a.zip" is what later folder listings expect.
  std::string archive(const std::vector<ZipNewEntry>& entries,
                      const std::optional<std::string>& password = kPassword,
                      const std::string& name = "a.zip") {
    const std::string path = dir_.file(name);
    NSError error;
    EXPECT_TRUE(ZipArchive::createArchive(path, entries, password, &error)) << error.toString();
    return path;
  }

  // 5000 numbered lines with non-ASCII letters, large enough that its entry fills most of an
  // archive and that it compresses.
  std::string bigText() const {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "línea " + std::to_string(i) + " de la guía\n";
    return text;
  }

  // gtest makes a new fixture for each test, so each test works in its own temporary folder.
  test::TempDir dir_;
};

TEST_F(ZipArchiveTest, RoundTripWithPasswordReportsEveryEntryInOrder) {
  // Filled by a fixed formula so the unpacked copy can be compared byte for byte.
  std::vector<uint8_t> binary(70000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7919 % 251);
  // Each entry gives a name, a source file path and data; an empty path means the data is used,
  // and a name ending in "/" with no data makes a folder entry.
  const std::string path = archive({{"update-20170301-20170315.db", "", binary},
                                    {"docs/", "", std::vector<uint8_t>{}},
                                    {"docs/léame.txt", "", bytesOf(bigText())},
                                    {"empty", "", std::vector<uint8_t>{}}});

  // Lists entries in archive order without unpacking; size is the unpacked size, and entries are
  // marked encrypted because the archive has a password.
  const auto entries = ZipArchive::entries(path);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].size, binary.size());
  EXPECT_TRUE((*entries)[0].encrypted);
  EXPECT_TRUE((*entries)[1].isDirectory);

  std::vector<std::string> reports;
  int completions = 0;
  const std::string out = dir_.file("out");
  // The progress callback gets each entry's name, its info, its 1-based number and the total; the
  // completion callback must run exactly once.
  ASSERT_TRUE(ZipArchive::unzipFile(
      path, out, true, std::string(kPassword),
      [&](const std::string& name, const ZipEntryInfo& info, int64_t number, int64_t total) {
        reports.push_back(name + " " + std::to_string(info.size) + " " + std::to_string(number) +
                          "/" + std::to_string(total));
      },
      [&](const std::string& archivePath, bool succeeded, const std::optional<NSError>& error) {
        ++completions;
        EXPECT_EQ(archivePath, path);
        EXPECT_TRUE(succeeded);
        EXPECT_FALSE(error.has_value());
      }));
  EXPECT_EQ(reports,
            (std::vector<std::string>{"update-20170301-20170315.db 70000 1/4", "docs/ 0 2/4",
                                      "docs/léame.txt " + std::to_string(bigText().size()) + " 3/4",
                                      "empty 0 4/4"}));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(listing(out), "docs/ docs/léame.txt empty update-20170301-20170315.db");
  EXPECT_EQ(readFile(out + "/docs/léame.txt"), bigText());
  const std::string unpacked = readFile(out + "/update-20170301-20170315.db");
  EXPECT_EQ(std::vector<uint8_t>(unpacked.begin(), unpacked.end()), binary);
}

// The destination already holds an a.txt, so the test can see that a failed unpack neither
// replaces nor adds files.
TEST_F(ZipArchiveTest, WrongOrMissingPasswordIsReportedAndNothingIsUnpacked) {
  const std::string path =
      archive({{"a.txt", "", bytesOf(bigText())}, {"b.txt", "", bytesOf("b")}});
  const std::string out = dir_.file("out");
  fs::create_directories(out);
  std::ofstream(out + "/a.txt") << "kept";
  // A wrong password, none and an empty one must all fail the same way, on the first entry.
  for (const std::optional<std::string>& password :
       {std::optional<std::string>("wrong"), std::optional<std::string>(),
        std::optional<std::string>("")}) {
    SCOPED_TRACE(password.value_or("<none>"));
    NSError error;
    std::optional<NSError> reported;
    EXPECT_FALSE(ZipArchive::unzipFile(
        path, out, true, password, {},
        [&](const std::string&, bool succeeded, const std::optional<NSError>& e) {
          EXPECT_FALSE(succeeded);
          reported = e;
        },
        &error));
    EXPECT_EQ(error.domain, "ZipArchiveErrorDomain");
    EXPECT_EQ(error.code, kZipErrorWrongPassword);
    EXPECT_EQ(error.localizedDescription, "Wrong password for entry a.txt");
    // The completion callback gets the same error that is written to the out-parameter.
    EXPECT_EQ(reported, error);
    EXPECT_EQ(listing(out), "a.txt");  // no staging folder, no half-written entry
    EXPECT_EQ(readFile(out + "/a.txt"), "kept");
  }
}

TEST_F(ZipArchiveTest, DamagedArchivesAreReportedAndNothingIsUnpacked) {
  // Built without a password, so damage shows up as damage and not as a password failure.
  const std::string good = archive(
      {{"first.txt", "", bytesOf("first")}, {"big.txt", "", bytesOf(bigText())}}, std::nullopt);
  std::string bytes = readFile(good);
  // Corrupt the middle of the compressed data of the second entry.
  std::string corrupt = bytes;
  // The first entry is tiny, so the middle of the file falls inside the second entry's data.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 16; ++i) corrupt[i] ^= 0x5a;
  std::ofstream(dir_.file("corrupt.zip"), std::ios::binary) << corrupt;
  // Cut at half, the file loses the end of the archive, where the zip format keeps its central
  // directory, so it cannot be opened at all.
  std::ofstream(dir_.file("truncated.zip"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(dir_.file("text.zip"), std::ios::binary) << "not a zip archive at all";

  struct Case {
    std::string file;
    int64_t code;
  };
  // Only the corrupt archive opens and then fails on an entry; the cut file, the text file and the
  // missing file all fail to open.
  for (const Case& c : {Case{"corrupt.zip", kZipErrorDamagedEntry},
                        Case{"truncated.zip", kZipErrorCannotOpenArchive},
                        Case{"text.zip", kZipErrorCannotOpenArchive},
                        Case{"missing.zip", kZipErrorCannotOpenArchive}}) {
    SCOPED_TRACE(c.file);
    const std::string out = dir_.file("out-" + c.file);
    NSError error;
    EXPECT_FALSE(ZipArchive::unzipFile(dir_.file(c.file), out, true, std::nullopt, {}, {}, &error));
    EXPECT_EQ(error.code, c.code) << error.toString();
    // The destination may be created, but it must stay empty.
    EXPECT_TRUE(!fs::exists(out) || listing(out).empty());
  }
  // entries() gives no list for a file that is not an archive.
  EXPECT_FALSE(ZipArchive::entries(dir_.file("text.zip")).has_value());
}

TEST_F(ZipArchiveTest, EntryNamesThatLeaveTheFolderRefuseTheArchive) {
  // Parent segments, an absolute path, backslash separators and a drive prefix; each name leads
  // out of the destination in its own way.
  for (const char* name : {"../evil.db", "/tmp/evil.db", "a/../../evil.db", "..", "a\\..\\evil.db",
                           "C:evil.db", "ok/../../evil.db"}) {
    SCOPED_TRACE(name);
    // A harmless entry comes first, so refusing it too shows the names are checked before anything
    // is written.
    const std::string path = archive(
        {{"fine.txt", "", bytesOf("fine")}, {name, "", bytesOf("evil")}}, kPassword, "evil.zip");
    // The destination sits two levels down, so a name climbing one or two levels would land in
    // nested/ or in the test folder, both of which are checked.
    const std::string out = dir_.file("nested/out");
    NSError error;
    EXPECT_FALSE(ZipArchive::unzipFile(path, out, true, std::string(kPassword), {}, {}, &error));
    EXPECT_EQ(error.code, kZipErrorUnsafeEntryName);
    EXPECT_FALSE(fs::exists(out + "/fine.txt"));
    EXPECT_FALSE(fs::exists(dir_.file("nested/evil.db")));
    EXPECT_FALSE(fs::exists(dir_.file("evil.db")));
  }
  // A folder link in the destination does not lead entries out of it.
  const std::string out = dir_.file("linked");
  fs::create_directories(out);
  fs::create_directories(dir_.file("elsewhere"));
  fs::create_directory_symlink(dir_.file("elsewhere"), out + "/link");
  const std::string path = archive({{"link/evil.db", "", bytesOf("evil")}}, kPassword, "link.zip");
  NSError error;
  EXPECT_FALSE(ZipArchive::unzipFile(path, out, true, std::string(kPassword), {}, {}, &error));
  EXPECT_EQ(error.code, kZipErrorUnsafeEntryName);
  EXPECT_FALSE(fs::exists(dir_.file("elsewhere/evil.db")));

  // Dots that do not form a parent segment are accepted, as is a leading "./"; the empty name is
  // refused.
  for (const char* name : {"a.db", "dir/", "dir/b.db", "..hidden", "a..b", "./c"}) {
    EXPECT_TRUE(ZipArchive::isSafeEntryName(name)) << name;
  }
  EXPECT_FALSE(ZipArchive::isSafeEntryName(""));
}

TEST_F(ZipArchiveTest, WithoutOverwriteExistingFilesAreKept) {
  const std::string path =
      archive({{"a.txt", "", bytesOf("new a")}, {"b.txt", "", bytesOf("new b")}});
  const std::string out = dir_.file("out");
  fs::create_directories(out);
  std::ofstream(out + "/a.txt") << "old a";
  // Without overwrite the existing a.txt keeps its old text while the missing b.txt is written;
  // with overwrite both are replaced.
  ASSERT_TRUE(ZipArchive::unzipFile(path, out, false, std::string(kPassword)));
  EXPECT_EQ(readFile(out + "/a.txt"), "old a");
  EXPECT_EQ(readFile(out + "/b.txt"), "new b");
  ASSERT_TRUE(ZipArchive::unzipFile(path, out, true, std::string(kPassword)));
  EXPECT_EQ(readFile(out + "/a.txt"), "new a");
}

TEST_F(ZipArchiveTest, EntriesCanComeFromFiles) {
  std::ofstream(dir_.file("source.db"), std::ios::binary) << "patch bytes";
  // The entry's bytes are read from the source file when the archive is created.
  const std::string path = archive({{"update.db", dir_.file("source.db"), std::nullopt}});
  ASSERT_TRUE(ZipArchive::unzipFile(path, dir_.file("out"), true, std::string(kPassword)));
  EXPECT_EQ(readFile(dir_.file("out/update.db")), "patch bytes");
  NSError error;
  // A source file that does not exist makes creation fail with a message naming the entry.
  EXPECT_FALSE(ZipArchive::createArchive(
      dir_.file("b.zip"), {{"x", dir_.file("missing"), std::nullopt}}, std::nullopt, &error));
  EXPECT_EQ(error.localizedDescription, "No file for entry x");
}

// The archives are the kind `zip -P` writes and `unzip -P` reads.
TEST_F(ZipArchiveTest, InterchangesWithTheZipCommands) {
  // Skipped when either command is missing, since both directions need them.
  if (std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "zip and unzip are not installed";
  }
  std::ofstream(dir_.file("patch.db"), std::ios::binary) << bigText();
  const std::string made = dir_.file("made-by-zip.zip");
  // Run from inside the test folder so zip stores the entry as plain "patch.db".
  ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && zip -q -P '" + kPassword + "' '" + made +
                         "' patch.db")
                            .c_str()),
            0);
  ASSERT_TRUE(ZipArchive::unzipFile(made, dir_.file("out"), true, std::string(kPassword)));
  EXPECT_EQ(readFile(dir_.file("out/patch.db")), bigText());
  // The library must refuse the command-made archive when given a wrong password.
  EXPECT_FALSE(ZipArchive::unzipFile(made, dir_.file("out2"), true, std::string("nope")));

  const std::string ours = archive({{"ours.db", "", bytesOf(bigText())}});
  // The other direction: unzip must read an archive the library encrypted.
  ASSERT_EQ(std::system(("unzip -q -P '" + std::string(kPassword) + "' '" + ours + "' -d '" +
                         dir_.file("theirs") + "'")
                            .c_str()),
            0);
  EXPECT_EQ(readFile(dir_.file("theirs/ours.db")), bigText());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// One entry out of an archive: only that one is written, whole or not at all.
TEST_F(ZipArchiveTest, OneEntryIsUnpackedWholeOrNotAtAll) {
  // The second entry's name would lead out of the folder, yet unpacking only entry 1 is unaffected
  // by it; createArchive accepts the name, as the other test also relies on.
  const std::string path = archive({{"update-20170301-20170315.db", "", bytesOf(bigText())},
                                    {"../../escape.db", "", bytesOf("never written")}});
  // Entries are numbered from 1, so 0 and 3 name no entry in this two-entry archive. The limit is
  // the largest size allowed: exactly the entry's size passes, one byte less fails. Outcomes
  // compare the error code as decimal text.
  struct Case {
    const char* name;
    int64_t entry;
    std::optional<std::string> password;
    uint64_t limit;
    std::string outcome;  // "ok" or the error code
  };
  const uint64_t size = bigText().size();
  const std::vector<Case> cases = {
      {"first entry", 1, kPassword, size, "ok"},
      {"just too large", 1, kPassword, size - 1, "-6"},
      {"wrong password", 1, std::string("wrong"), size, "-2"},
      {"no entry 3", 3, kPassword, size, "-7"},
      {"no entry 0", 0, kPassword, size, "-7"},
  };
  for (const Case& c : cases) {
    const std::string out = dir_.file(std::string("out-") + c.name);
    NSError error;
    ZipEntryInfo info;
    const bool ok = ZipArchive::unzipEntry(path, c.entry, out, c.password, c.limit, &info, &error);
    EXPECT_EQ(ok ? "ok" : std::to_string(error.code), c.outcome) << c.name;
    // The output file exists only after success; every failure leaves nothing behind.
    EXPECT_EQ(fs::exists(out), ok) << c.name;
    if (ok) {
      EXPECT_EQ(readFile(out), bigText());
      EXPECT_EQ(info.name, "update-20170301-20170315.db");
    }
  }
  // The only things in the test folder are the archive and the one successful output.
  EXPECT_EQ(listing(dir_.path()), "a.zip out-first entry");  // nothing else was written
  NSError error;
  // An existing output file is not replaced; this call fails with a write error, and the info
  // pointer may be null.
  EXPECT_FALSE(ZipArchive::unzipEntry(path, 1, dir_.file("out-first entry"), kPassword, size,
                                      nullptr, &error));
  EXPECT_EQ(error.code, kZipErrorCannotWrite);
}

// An entry marked with an encryption the library cannot decipher (the strong-encryption flag) is
// refused as damaged, by both ways of unpacking, and nothing is written. The library keeps what
// it set up for such an entry once it is opened: the sanitizer build's leak check catches an
// opening.
TEST_F(ZipArchiveTest, EntryWithAnUnknownEncryptionIsRefusedUnopened) {
  std::string bytes = readFile(archive({{"update-20170301-20170315.db", "", bytesOf("patch")}}));
  // Finds the first match of a record signature and sets a bit in the byte at the given offset
  // from it.
  const auto setFlag = [&](const std::string& signature, size_t flagsOffset) {
    const size_t at = bytes.find(signature);
    ASSERT_NE(at, std::string::npos) << signature;
    bytes[at + flagsOffset] = char(bytes[at + flagsOffset] | 0x40);
  };
  // Offsets 6 and 8 are where the zip format keeps the general-purpose flags in the local header
  // and in the central directory record. Both are set so the two records agree about the entry.
  setFlag(std::string("PK\3\4", 4), 6);  // the entry's local header
  setFlag(std::string("PK\1\2", 4), 8);  // its record in the central directory
  const std::string path = dir_.file("strong.zip");
  std::ofstream(path, std::ios::binary) << bytes;

  NSError error;
  EXPECT_FALSE(
      ZipArchive::unzipEntry(path, 1, dir_.file("out.db"), kPassword, 1 << 20, nullptr, &error));
  EXPECT_EQ(error.code, kZipErrorDamagedEntry) << error.toString();
  EXPECT_FALSE(ZipArchive::unzipFile(path, dir_.file("out"), true, kPassword, {}, {}, &error));
  EXPECT_EQ(error.code, kZipErrorDamagedEntry) << error.toString();
  // unzipFile creates the out folder but writes nothing into it, and unzipEntry writes no out.db.
  EXPECT_EQ(listing(dir_.path()), "a.zip out/ strong.zip");  // the folder stays empty
}

}  // namespace
}  // namespace platform
