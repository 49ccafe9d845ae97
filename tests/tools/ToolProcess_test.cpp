// What the zarbuto-guide program says of its surroundings: an output folder that is not there
// (the true reason), and the scratch folders that other users' runs left (named, never removed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "guide/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/EndedScratch.h"
#include "support/GuideFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr uid_t kOtherUser = 65534;

class ToolProcessTest : public testing::Test {
 protected:
  // The program, as the user `uid` when given (the test then runs as root), its temporary folder
  // `temporary`.
  test::ProgramResult tool(const std::vector<std::string>& args, const std::string& temporary,
                           std::optional<uid_t> uid = std::nullopt) const {
    test::ProgramRun run;
    const std::string program = test::binaryDir() + "/bin/zarbuto-guide";
    if (uid) {
      const std::string id = std::to_string(*uid);
      run.path = "/usr/bin/setpriv";
      run.args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program};
    } else {
      run.path = program;
    }
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey}, {"TMPDIR", temporary}};
    run.timeLimitSeconds = 120;
    return test::runProgram(run);
  }

  // A folder of the test that the user `uid` owns.
  std::string folderOf(const std::string& name, uid_t uid) const {
    const std::string folder = dir_.file(name);
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), uid, uid), 0);
    return folder;
  }

  test::TempDir dir_;
};

// An output folder that is not there, or a file where a folder is named: the system's true reason.
TEST_F(ToolProcessTest, AMissingFolderIsSaidAsMissing) {
  std::ofstream(dir_.file("plain")) << "plain";
  const std::string json = test::sourceDir() + "/resources/sample-guide.json";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string nosuch = dir_.file("nosuch/");
  const std::string missing = dir_.file("missing/");
  const std::string plain = dir_.file("plain/");
  for (const Case& c :
       std::vector<Case>{{{"build", json, nosuch}, nosuch + ": No such file or directory"},
                         {{"synthetic", "3", missing}, missing + ": No such file or directory"},
                         {{"synthetic", "3", plain}, plain + ": Not a directory"}}) {
    SCOPED_TRACE(c.args.front());
    const test::ProgramResult result = tool(c.args, dir_.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "zarbuto-guide: cannot write " + c.says + "\n");
    EXPECT_FALSE(fs::exists(dir_.file("nosuch")));
    EXPECT_FALSE(fs::exists(dir_.file("missing")));
  }
}

// A run of another user killed in the temporary folder leaves its scratch folder: a later run of
// root, or of another user, names it and leaves it (only its user, or root by hand, removes
// it); a lock file that the later run's user may not read (as earlier versions made them) is
// named too, saying that it cannot tell. Runs as root (it needs two users).
TEST_F(ToolProcessTest, ScratchThatOtherUsersRunsLeftIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users";
  fs::permissions(dir_.path(), fs::perms(0755));
  // Another user's, in a temporary folder root runs in.
  const std::string shared = folderOf("shared", 0);
  const fs::path theirs = test::endedScratchFolder(shared, guide::kTemporaryScratchPrefix);
  ASSERT_FALSE(theirs.empty());
  for (const fs::path& path : {theirs, theirs / "half", fs::path(theirs.string() + ".lock")}) {
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  }
  const std::string out = dir_.file("out.db");
  const test::ProgramResult root = tool({"synthetic", "3", out}, shared);
  EXPECT_EQ(root.exitCode, 0) << root.err;
  EXPECT_EQ(root.err, "zarbuto-guide: warning: left " + theirs.string() +
                          " as it is: the scratch folder of a zarbuto-guide run of nobody that "
                          "ended before it could remove it (killed); only nobody or root may "
                          "remove it (with its lock file " +
                          theirs.filename().string() + ".lock)\n");
  EXPECT_TRUE(fs::exists(theirs / "half"));

  // Root's, in the temporary folder of another user's run; then root's lock unreadable to it.
  const std::string own = folderOf("own", kOtherUser);
  const fs::path roots = test::endedScratchFolder(own, guide::kTemporaryScratchPrefix);
  ASSERT_FALSE(roots.empty());
  const std::string made = folderOf("made", kOtherUser);
  const test::ProgramResult user = tool({"synthetic", "3", made + "/a.db"}, own, kOtherUser);
  EXPECT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(user.err, "zarbuto-guide: warning: left " + roots.string() +
                          " as it is: the scratch folder of a zarbuto-guide run of root that "
                          "ended before it could remove it (killed); only root may remove it"
                          " (with its lock file " +
                          roots.filename().string() + ".lock)\n");
  fs::permissions(roots.string() + ".lock", fs::perms(0600));
  const test::ProgramResult unread = tool({"synthetic", "3", made + "/b.db"}, own, kOtherUser);
  EXPECT_EQ(unread.exitCode, 0) << unread.err;
  EXPECT_THAT(unread.err, HasSubstr("zarbuto-guide: warning: left " + roots.string() +
                                    " as it is: a scratch folder of a zarbuto-guide run of root, "
                                    "whose lock this user cannot read"));
  EXPECT_TRUE(fs::exists(roots / "half"));
}

}  // namespace
