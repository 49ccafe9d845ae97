// What the app would make of a patch: its rows run on a scratch guide with the app's own code.
#include "guide/PatchCheck.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <thread>

#include "database/DateFormatters.h"
#include "database/GuideCheck.h"
#include "database/PatchApplier.h"
#include "database/PatchRun.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideData.h"
#include "guide/GuideFiles.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"
#include "guide/ScratchFolder.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/FileSteps.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;
using Kind = PatchVerdict::Kind;
using platform::Database;
using platform::DatabaseQueue;

PatchVerdict verdict(Kind kind, std::string message = {}) {
  PatchVerdict v;
  v.kind = kind;
  v.message = std::move(message);
  return v;
}

std::string keyFor(const std::optional<std::string>& key) {
  return (key ? key : platform::deploymentSettingIfPresent("GuideKey")).value_or("");
}

// A guide file opened with the key (at `path`, which opens it; named `named`); nothing, and
// `failure` says why, when it does not read as a database with it: "cannot read P (not a guide,
// or another key)", or the failure of this machine ("cannot read P: Too many open files").
std::shared_ptr<DatabaseQueue> openGuide(const std::string& path, const std::string& named,
                                         const std::string& key, int flags, PatchVerdict& failure) {
  platform::NSError openError;
  auto queue = DatabaseQueue::open(path, flags, &openError);
  if (!queue) {
    failure = verdict(Kind::failed, "cannot read " + named + ": " + openError.localizedDescription);
    return nullptr;
  }
  bool readable = false;
  std::string why = " (not a guide, or another key)";
  queue->inDatabase([&](Database& db) {
    if (!key.empty() && !db.setKey(key)) {
      why = ": " + databaseReason(db);
      return;
    }
    auto rows = db.executeQuery("SELECT count(*) FROM sqlite_master");
    readable = rows && rows->next();
    if (!readable && guide_check::causeOf(db.lastErrorCode()) == guide_check::Cause::machine) {
      why = ": " + databaseReason(db);
    }
  });
  if (readable) return queue;
  queue->close();
  failure = verdict(Kind::failed, "cannot read " + named + why);
  return nullptr;
}

// What a patch run the app would not apply says: the app's refusal, damage of a file it read, or
// a failure of this machine, told by the engine's code (GuideCheck.h).
PatchVerdict runVerdict(const PatchRun::Outcome& outcome) {
  using Refused = PatchRun::Outcome::Refused;
  switch (guide_check::causeOf(outcome.fault)) {
    case guide_check::Cause::machine: {
      const std::string why = outcome.reason.empty() ? "" : " (" + outcome.reason + ")";
      switch (outcome.refused) {
        case Refused::statement:
          return verdict(Kind::failed,
                         "statement " + outcome.row + " could not run on this machine" + why);
        case Refused::table:
          return verdict(Kind::failed,
                         "its table of statements could not be read on this machine" + why);
        default:
          return verdict(Kind::failed,
                         "the guide it ran on could not be changed on this machine" + why);
      }
    }
    case guide_check::Cause::damage: {
      const std::string why = " (" + outcome.reason + ")";
      if (outcome.refused == Refused::statement) {
        return verdict(Kind::damaged,
                       "statement " + outcome.row + " found a file that does not read whole" + why);
      }
      if (outcome.refused == Refused::table) {
        return verdict(Kind::damaged, "its table of statements does not read whole" + why);
      }
      return verdict(Kind::damaged, "the guide it ran on does not read whole" + why);
    }
    default:
      return verdict(Kind::refused, outcome.description());
  }
}

// The verdict of a guide's check (GuideCheck.h), said of `what` ("result", "the guide P").
PatchVerdict checkVerdict(const guide_check::Verdict& checked, const std::string& what) {
  switch (checked.kind) {
    case guide_check::Verdict::Kind::sound:
      return verdict(Kind::accepted);
    case guide_check::Verdict::Kind::refused:
      return verdict(Kind::refused, what + " " + checked.reason + ": the app would not use it");
    case guide_check::Verdict::Kind::damaged:
      return verdict(Kind::damaged, what + " does not read whole: " + checked.reason);
    case guide_check::Verdict::Kind::failed:
      break;
  }
  return verdict(Kind::failed,
                 what + " could not be checked on this machine (" + checked.reason + ")");
}

// The tables of a guide (not the engine's own) with their columns.
std::map<std::string, std::set<std::string>> tablesOf(DatabaseQueue& queue) {
  std::map<std::string, std::set<std::string>> tables;
  queue.inDatabase([&](Database& db) {
    std::vector<std::string> names;
    if (auto rows = db.executeQuery(
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND rootpage > 0 AND "
            "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
      while (rows->next()) names.push_back(rows->stringForColumn(0).value_or(""));
    }
    for (const std::string& name : names) {
      std::set<std::string>& columns = tables[name];
      if (auto rows =
              db.executeQuery("PRAGMA main.table_info(" + platform::quotedIdentifier(name) + ")")) {
        while (rows->next()) columns.insert(rows->stringForColumn("name").value_or(""));
      }
    }
  });
  return tables;
}

// The first difference of `patched` from `published`, said of the patched guide.
std::optional<std::string> firstDifference(
    const std::map<std::string, std::set<std::string>>& patched,
    const std::map<std::string, std::set<std::string>>& published) {
  for (const auto& [table, columns] : published) {
    auto found = patched.find(table);
    if (found == patched.end()) return "it gives a guide without the table " + table;
    for (const std::string& column : columns) {
      if (!found->second.contains(column))
        return "it gives a guide without the column " + table + "." + column;
    }
    for (const std::string& column : found->second) {
      if (!columns.contains(column))
        return "it gives a guide with a column " + table + "." + column +
               " the published one lacks";
    }
  }
  for (const auto& [table, columns] : patched) {
    if (!published.contains(table))
      return "it gives a guide with a table " + table + " the published one lacks";
  }
  return std::nullopt;
}

// A guide the patch ran on.
struct Patched {
  std::shared_ptr<DatabaseQueue> guide;  // open on the file, keyed
  PatchVerdict verdict;
  std::string versionDate;  // with a guide to start from: the patched guide's, "yyyyMMdd"
};

// How runPatch finds the guide to run the patch on.
enum class Copy { make, made };

// A reading of the patched guide run on a thread of its own while its pages are checked; asked
// to stop when the check fails.
using ReadAlongside = std::function<void(std::stop_token)>;

// Runs the patch on a copy of `fromGuide` (made at `path`, unless it is `Copy::made` there), or
// on an empty guide of every table made at `path`; `name` is the patch's name (its file's, when
// empty). With `fromGuide`, `alongside` (when given) reads the result while its pages are
// checked, and has ended when this returns.
void runPatch(const std::string& patchPath, const std::optional<std::string>& fromGuide,
              const std::string& key, const std::string& path, Patched& patched,
              const std::string& name = {}, Copy copy = Copy::make,
              const ReadAlongside& alongside = {}) {
  const auto [from, to] =
      PatchApplier::dateRange(name.empty() ? fs::path(patchPath).filename().string() : name);
  std::string readKey = key;
  if (fromGuide) {
    std::string reason;
    if (copy == Copy::make) platform::fileStep("copy", path, *fromGuide);
    if (copy == Copy::make && !copyFile(*fromGuide, path, reason)) {
      patched.verdict =
          verdict(Kind::failed, "cannot copy " + *fromGuide + " to " + path + ": " + reason);
      return;
    }
  } else {
    GuideDescription empty;
    if (!from.empty()) empty.extras = {{"version_date", from}};
    std::string error;
    readKey.clear();
    if (!buildGuide(empty, path, std::string(), &error)) {
      patched.verdict = verdict(Kind::failed, error);
      return;
    }
  }
  const InputFile patchFile(patchPath, "patch file");
  if (!patchFile.ok()) {
    patched.verdict = verdict(Kind::failed, patchFile.fault());
    return;
  }
  platform::NSError openError;
  auto patch = DatabaseQueue::open(patchFile.path(), platform::kOpenReadOnly, &openError);
  if (!patch) {
    patched.verdict = verdict(
        Kind::failed, "cannot open the patch " + patchPath + ": " + openError.localizedDescription);
    return;
  }
  patched.guide = openGuide(path, fromGuide.value_or("the guide"), readKey,
                            platform::kOpenReadWrite, patched.verdict);
  if (!patched.guide) {
    patch->close();
    return;
  }
  // The app's bounds. How much a guide may grow is relative to its size: the empty guide says
  // nothing of it.
  PatchLimits limits;
  if (!fromGuide) limits.growth = 0;
  // The guide it starts from is read again only if the result's side index could pass the least
  // growth a patch may cause.
  PatchRun::IndexedTextBefore before;
  if (fromGuide) {
    before = [&]() -> std::optional<guide_bounds::Measure> {
      std::optional<guide_bounds::Measure> measured;
      auto guide = DatabaseQueue::open(*fromGuide, platform::kOpenReadOnly);
      if (!guide) return measured;
      guide->inDatabase([&](Database& db) {
        if (readKey.empty() || db.setKey(readKey)) measured = guide_bounds::measureIndexedText(db);
      });
      guide->close();
      return measured;
    };
  }
  const PatchRun::Outcome outcome = PatchRun::run(*patch, *patched.guide, limits, to, {}, before);
  patch->close();
  if (!outcome.applied()) {
    patched.verdict = runVerdict(outcome);
    return;
  }
  if (fromGuide) {
    // What the app checks before it uses the patched guide (PatchRun::checkedVersionDate): what
    // it holds and costs was judged in the run's transaction, on this same connection.
    std::jthread reading;
    if (alongside) reading = std::jthread(alongside);
    const guide_check::Verdict checked = guide_check::checkPages(*patched.guide);
    patched.verdict = checkVerdict(checked, "result");
    if (!checked.sound()) return;  // the reading is stopped
    if (reading.joinable()) reading.join();
    patched.versionDate = dateFormatterA().stringFromDate(*checked.versionDate);
  }
  patched.verdict = verdict(Kind::accepted);
}

// A scratch folder of the system's temporary folder for a guide to run a patch on; nothing,
// and the verdict why, when it cannot be made.
std::optional<std::string> scratchGuide(const ScratchFolder& scratch, Patched& patched) {
  if (scratch.path().empty()) {
    patched.verdict = verdict(Kind::failed, "cannot make a scratch folder in " +
                                                ScratchFolder::temporaryFolder().string() + ": " +
                                                scratch.error());
    return std::nullopt;
  }
  return (scratch.path() / "guide.db").string();
}

}  // namespace

namespace {

// The guide at `guidePath` opened for its check, read through `file` (made here); nothing, and
// `failure` the verdict, when it cannot be checked.
std::shared_ptr<DatabaseQueue> openForCheck(const std::string& guidePath,
                                            const std::optional<std::string>& key,
                                            std::unique_ptr<InputFile>& file,
                                            PatchVerdict& failure) {
  file = std::make_unique<InputFile>(guidePath, "guide");
  if (!file->ok()) {
    failure = verdict(Kind::failed, file->fault());
    return nullptr;
  }
  const std::string what = "the guide " + guidePath;
  // The engine reads whole pages: a file that ends inside one was cut off or grown.
  if (file->size() == 0) {
    failure = verdict(Kind::damaged, what + " does not read whole: it is empty");
    return nullptr;
  }
  if (guide_check::endsInsideAPage(file->size())) {
    failure = verdict(Kind::damaged, what + " does not read whole: it ends inside a page (" +
                                         std::to_string(file->size()) + " bytes)");
    return nullptr;
  }
  return openGuide(file->path(), guidePath, keyFor(key), platform::kOpenReadOnly, failure);
}

// The verdict of the checks of a guide opened for them.
PatchVerdict checkOpened(DatabaseQueue& guide, const std::string& guidePath) {
  return checkVerdict(guide_check::checkThroughout(guide), "the guide " + guidePath);
}

}  // namespace

PatchVerdict checkGuide(const std::string& guidePath, const std::optional<std::string>& key) {
  std::unique_ptr<InputFile> file;
  PatchVerdict failure;
  const auto guide = openForCheck(guidePath, key, file, failure);
  if (!guide) return failure;
  PatchVerdict checked = checkOpened(*guide, guidePath);
  guide->close();
  return checked;
}

GuideCheckAlongside::GuideCheckAlongside(const std::string& guidePath,
                                         const std::optional<std::string>& key)
    : guidePath_(guidePath) {
  guide_ = openForCheck(guidePath, key, file_, verdict_);
  if (!guide_) return;
  checking_ = std::jthread([this] {
    try {
      verdict_ = checkOpened(*guide_, guidePath_);
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

GuideCheckAlongside::~GuideCheckAlongside() {
  if (checking_.joinable()) checking_.join();
  if (guide_) guide_->close();
}

PatchVerdict GuideCheckAlongside::verdict() {
  if (checking_.joinable()) checking_.join();
  if (guide_) guide_->close();
  guide_.reset();
  file_.reset();
  if (failure_) std::rethrow_exception(failure_);
  return verdict_;
}

PatchVerdict checkPatch(const std::string& patchPath, const std::optional<std::string>& fromGuide,
                        const std::optional<std::string>& key, const std::string& name) {
  const ScratchFolder scratch(ScratchFolder::temporaryFolder(), kTemporaryScratchPrefix);
  Patched patched;
  if (const auto path = scratchGuide(scratch, patched)) {
    runPatch(patchPath, fromGuide, keyFor(key), *path, patched, name);
  }
  if (patched.guide) patched.guide->close();
  return patched.verdict;
}

PatchVerdict applyPatch(const std::string& guidePath, const std::string& patchPath,
                        const std::string& out, const std::optional<std::string>& key) {
  // The app takes a patched guide only of the TO date of the patch's name.
  const std::string to = PatchApplier::dateRange(fs::path(patchPath).filename().string()).second;
  std::error_code failure;
  const bool folder = fs::is_directory(out, failure);
  if (to.empty() && folder) {
    return verdict(Kind::failed,
                   "the patch name carries no dates (update-FROM-TO.db): " + patchPath);
  }
  const std::string target = folder ? (fs::path(out) / guideFileName(to)).string() : out;
  if (const std::optional<std::string> input = inputAt(target, {guidePath, patchPath})) {
    return verdict(Kind::failed, "the output " + target + " is the input " + *input +
                                     " (the same file): nothing is written");
  }
  // The patch runs on the copy that becomes the output, made beside it.
  OutputFile file(target);
  Patched patched;
  const bool written = file.write([&](const std::string& path, std::string& reason) {
    if (!copyFile(guidePath, path, reason)) return false;
    runPatch(patchPath, guidePath, keyFor(key), path, patched, {}, Copy::made);
    if (patched.guide) patched.guide->close();
    if (patched.verdict.kind == Kind::failed) reason = patched.verdict.message;
    return patched.verdict.accepted();
  });
  if (!written && patched.verdict.kind != Kind::failed && !patched.verdict.accepted()) {
    return patched.verdict;
  }
  if (!written || !file.commit()) return verdict(Kind::failed, file.error());
  patched.verdict.written = target;
  return patched.verdict;
}

PatchVerdict checkPatchLeadsTo(const std::string& patchPath, const std::string& fromGuide,
                               const std::string& publishedGuide,
                               const std::optional<std::string>& key) {
  const std::string guideKey = keyFor(key);
  // The published guide's data is read on a thread of its own while the patch runs and its
  // result is checked (and read); what it gives counts only once the result is accepted.
  std::string unread;
  const std::optional<std::string> publishedDate =
      guideVersionDate(publishedGuide, guideKey, &unread);
  const InputFile publishedFile(publishedGuide, "guide");
  PatchVerdict failure = verdict(Kind::failed, unread);
  const auto published = publishedDate && publishedFile.ok()
                             ? openGuide(publishedFile.path(), publishedGuide, guideKey,
                                         platform::kOpenReadOnly, failure)
                             : nullptr;
  DataDigest ofPublished;
  std::jthread readingPublished;
  if (published) {
    readingPublished = std::jthread(
        [&](std::stop_token stop) { ofPublished = digestGuideData(*published, stop); });
  }
  const ScratchFolder scratch(ScratchFolder::temporaryFolder(), kTemporaryScratchPrefix);
  Patched patched;
  DataDigest ofResult;
  if (const auto path = scratchGuide(scratch, patched)) {
    // The result's data is read on another connection while its pages are checked.
    const auto readResult = [&](std::stop_token stop) {
      PatchVerdict unopened;
      if (auto result =
              openGuide(*path, "the result", guideKey, platform::kOpenReadOnly, unopened)) {
        ofResult = digestGuideData(*result, stop);
        result->close();
      }
    };
    runPatch(patchPath, fromGuide, guideKey, *path, patched, {}, Copy::make, readResult);
  }
  if (!patched.verdict.accepted()) {
    if (patched.guide) patched.guide->close();
    readingPublished = std::jthread();  // stopped, and ended
    if (published) published->close();
    return patched.verdict;
  }
  if (readingPublished.joinable()) readingPublished.join();
  if (!published) {
    patched.guide->close();
    return publishedFile.ok() ? failure : verdict(Kind::failed, publishedFile.fault());
  }
  std::optional<std::string> difference;
  if (patched.versionDate != *publishedDate) {
    difference = "it gives a guide of " + patched.versionDate + ", the published guide is of " +
                 *publishedDate;
  } else {
    difference = firstDifference(tablesOf(*patched.guide), tablesOf(*published));
  }
  // The data itself: a patch that leaves out a change ends phones with other data than the
  // guide they would download, and they would say they are up to date.
  std::optional<DataComparison> data;
  if (!difference) {
    data = compareGuideData(*patched.guide, *published, {"the result", publishedGuide}, ofResult,
                            ofPublished);
    if (data->kind == DataComparison::Kind::different) {
      difference = "it does not give the published guide's data: " + data->difference;
    }
  }
  patched.guide->close();
  published->close();
  if (data && data->kind == DataComparison::Kind::unread) {
    return verdict(Kind::failed, "its result cannot be compared with " + publishedGuide + ": " +
                                     data->difference);
  }
  if (!difference) return verdict(Kind::accepted);
  return verdict(Kind::elsewhere, "applied to " + fromGuide + ", " + *difference);
}

}  // namespace guide
