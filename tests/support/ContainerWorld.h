// The world the container generator's seeds share (ContainerStates_test.cpp): the guides of
// 20170301, 20170315 and 20170320 (the sample guide, each naming one place apart so that a search
// tells them apart) and the same under another key, the side index built for each, the patch from
// 20170301 to 20170315, the sites an update server serves (python3 -m http.server: nothing, the
// guide of 20170315 whole, or with the patch), and what a launch of a clean container with each
// guide (or none) costs and finds.
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: the test's thread.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/ContainerFill.h"
#include "support/GuideFixture.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace container_fill {

namespace fs = std::filesystem;

inline constexpr const char* kStatesPassword = "st4tes-Arch1ve-pw";
inline constexpr const char* kOtherKey = "0ther,K3y;!";

// The place each guide names apart (its date in the name), so that a search tells the guides
// apart; the walk's note goes on "Café Obispo 52", place 4 of every guide.
inline std::string renamedPlace(const std::string& date) {
  return "Café Tropical " + date.substr(6) + " Horas";
}
// The statement that names the place of `date`'s guide, in the sample guide or (for a patch) in
// the guide of `from`.
inline std::string renameStatement(const std::string& date, const std::string& from = "") {
  const std::string before = from.empty() ? "Café Tropical 24 Horas" : renamedPlace(from);
  return "UPDATE restaurants SET name='" + renamedPlace(date) + "', search_name='" +
         guide::searchNameFor(renamedPlace(date)) + "' WHERE name='" + before + "'";
}

// The search's rows on a screen dump.
inline std::string rowsOf(const std::string& screen) {
  std::string rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("row [") != std::string::npos) rows += line + "\n";
  }
  return rows;
}

// The guides, the side indexes and the clean containers' references, made once for a ctest run
// (in the folder it names, which the other cases' processes share), else once for the test
// program; the sites, published and served by each test program.
class StatesWorld final {
 public:
  static StatesWorld& get() {
    static StatesWorld world;
    return world;
  }

  const Sources& sources() const { return sources_; }
  const std::string& error() const { return error_; }
  std::string siteUrl(Site site) const {
    constexpr const char* folders[] = {"/none", "/whole", "/patch"};
    return server_.url() + folders[static_cast<int>(site)];
  }
  // The guide of 20170315 under the name the site serves it by, to copy in.
  std::string copyIn() const { return sources_.folder + "/copy/zarbuto-20170315.db"; }
  const Measured& reference(const std::string& date) const { return references_.at(date); }
  const std::string& searchRows(const std::string& date) const { return rows_.at(date); }

  std::vector<std::pair<std::string, std::string>> environment(Site site) const {
    return {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
            {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"},
            {"ZARBUTO_UPDATE_SERVER_HOST", siteUrl(site)},
            {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kStatesPassword}};
  }
  static std::string program() { return test::binaryDir() + "/bin/zarbuto"; }

 private:
  StatesWorld() : server_(files_.file("sites")) {
    const char* shared = std::getenv("ZARBUTO_TEST_FIXTURES");
    sources_.folder = shared != nullptr && *shared != '\0'
                          ? std::string(shared) + "/container-states"
                          : files_.file("sources");
    fs::create_directories(sources_.folder + "/copy");
    fs::create_directories(files_.file("sites/none"));
    if (!server_.start()) {
      error_ = "python3 -m http.server did not start";
      return;
    }
    const int lock =
        ::open((sources_.folder + "/made.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);  // released when closed
    // Made whole first, then marked made: a case that fails half-way leaves them to the next.
    const std::string made = sources_.folder + "/made";
    if (!fs::exists(made) && make()) {
      for (const char* date : kDates) measureClean(date);
      measureClean("");
      std::ofstream out(made + ".part");
      for (const auto& [date, reference] : references_)
        out << (date.empty() ? "-" : date) << " " << reference.bytesRead << " "
            << reference.peakBytes << "\n";
      out.close();
      if (error_.empty()) fs::rename(made + ".part", made);
    }
    if (lock >= 0) ::close(lock);
    if (!error_.empty()) return;
    std::ifstream in(made);
    std::string date;
    Measured reference;
    while (in >> date >> reference.bytesRead >> reference.peakBytes)
      references_[date == "-" ? "" : date] = reference;
    for (const char* date : kDates)
      rows_[date] = test::fileContents(sources_.folder + "/rows-" + date + ".txt");
    publish();
  }

  bool make() {
    for (const char* date : kDates) {
      guide::GuideDescription description =
          guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
      description.setVersionDate(date);
      description.extraStatements = {renameStatement(date)};
      if (!guide::buildGuide(description, sources_.guide(date), std::string(test::kTestGuideKey),
                             &error_) ||
          !guide::buildGuide(description, sources_.otherKeyGuide(date), std::string(kOtherKey),
                             &error_))
        return false;
    }
    fs::copy_file(sources_.guide(kServedDate), copyIn(), fs::copy_options::overwrite_existing);
    fs::remove(sources_.patch());
    return guide::buildPatch(std::vector<std::string>{renameStatement(kServedDate, kOlderDate),
                                                      "UPDATE extras SET val='20170315' WHERE "
                                                      "key='version_date'"},
                             sources_.patch(), &error_);
  }

  // The two sites: the guide of 20170315 whole, and with the patch from 20170301.
  void publish() {
    for (auto [site, patches] :
         {std::pair{Site::whole, std::vector<std::string>{}},
          std::pair{Site::patch, std::vector<std::string>{sources_.patch()}}}) {
      const std::string folder = files_.file("sites") + siteUrl(site).substr(server_.url().size());
      if (!guide::publishUpdateFolder(sources_.guide(kServedDate), folder, siteUrl(site), patches,
                                      std::string(test::kTestGuideKey),
                                      std::string(kStatesPassword), nullptr, &error_))
        return;
    }
  }

  // A clean container with the guide of `date` ("": none): its launch measured, its side index
  // kept as the index of that guide, and its search for "caf".
  void measureClean(const std::string& date) {
    if (!error_.empty()) return;
    test::TempDir scratch;
    const std::string home = scratch.file("home");
    fs::create_directories(home + "/Documents");
    if (!date.empty())
      fs::copy_file(sources_.guide(date), home + "/Documents/zarbuto-" + date + ".db");
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
        {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"}};
    references_[date] = measure(program(), home, "tap [search]\ntype caf\n", "", environment);
    if (date.empty()) return;
    std::error_code copied;
    fs::copy_file(home + "/Library/Caches/fts.db", sources_.index(date),
                  fs::copy_options::overwrite_existing, copied);
    if (copied) error_ = "the clean launch of " + date + " built no side index";
    test::ProgramResult printed;
    printed.out = references_[date].out;
    const test::ScriptedRun searched = test::splitOutput(printed);
    const std::string rows = searched.steps.size() == 2 ? rowsOf(searched.steps[1].screen) : "";
    if (rows.empty()) error_ = "the clean search of " + date + " found nothing";
    std::ofstream(sources_.folder + "/rows-" + date + ".txt", std::ios::trunc) << rows;
  }

  test::TempDir files_;
  Sources sources_;
  test::StaticWebServer server_;
  std::map<std::string, Measured> references_;
  std::map<std::string, std::string> rows_;
  std::string error_;
};

}  // namespace container_fill
