// The forms of zarbuto-guide: each checks its arguments and files before it writes anything.
#include "guide/ToolForms.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"
#include "guide/PatchCheck.h"
#include "guide/ReadAhead.h"
#include "guide/ScratchFolder.h"
#include "guide/ToolArguments.h"
#include "guide/ToolNotes.h"
#include "platform/foundation/Deployment.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

// The ranges of the numbers a form takes.
constexpr uint64_t kMostPlaces = 1'000'000;
constexpr uint64_t kMostPictureBytes = 16 << 20;
constexpr uint64_t kMostLongText = 10'000'000;
// Of N × B: a synthetic guide's pictures are made in memory (up to six a place).
constexpr uint64_t kMostPlacePictureBytes = uint64_t{1} << 30;

// Where the file named `name` goes for an OUT argument: into it when it is a folder. (A path that
// cannot be looked at is taken as a file's: writing it then says why.)
std::string output(const std::string& out, const std::string& name) {
  std::error_code failure;
  return fs::is_directory(out, failure) ? (fs::path(out) / name).string() : out;
}

// The checks every output takes before anything is written: not an input, a regular file.
void refuseOutput(const std::string& path, const std::vector<std::string>& inputs) {
  refuseOutputOverInput(path, inputs);
  refuseSpecialOutput(path);
}

int finish(bool ok, const std::string& path, const std::string& error) {
  if (!ok) {
    std::cerr << "zarbuto-guide: " << error << "\n";
    return 1;
  }
  std::cout << "wrote " << path << "\n";
  const std::vector<std::string> earlier = earlierScratchBeside(path);
  if (!earlier.empty()) {
    std::cout << "left beside " << path << " as they were, not made by this run (an earlier "
              << "zarbuto-guide killed while it wrote there leaves such names):";
    for (const std::string& name : earlier) std::cout << " " << name;
    std::cout << "\n";
  }
  return 0;
}

// The version date of a guide a patch starts from, which must be the patch's FROM.
void refuseOtherStart(const std::string& guidePath, const std::optional<std::string>& key,
                      const std::string& patch, const std::string& from) {
  std::string unread;
  const std::optional<std::string> date = guideVersionDate(guidePath, key, &unread);
  if (!date) throw Refusal{unread};
  if (*date != from) {
    throw Refusal{"the patch " + patch + " starts from the guide of " + from + ", and " +
                  guidePath + " is the guide of " + *date};
  }
}

// The dates of a patch file's name, which must be a patch's.
std::pair<std::string, std::string> patchDates(const std::string& patch) {
  const auto dates = patchNameDates(fs::path(patch).filename().string());
  if (!dates) throw Refusal{"the patch name carries no dates (update-FROM-TO.db): " + patch};
  if (const auto fault = patchDatesFault(dates->first, dates->second)) {
    throw Refusal{"the patch " + patch + " has no patch's dates: " + *fault};
  }
  return *dates;
}

int build(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain"});
  args.allowOnly({"--key-file", "--plain"});
  const auto& p = args.positional(2);
  const auto description = GuideDescription::fromJsonText(inputText(p[0], "description file"));
  const std::optional<std::string> date = description.versionDate();
  if (!date) {
    throw Refusal{p[0] + " gives no version date (the extra \"version_date\", YYYYMMDD): the " +
                  "app reads a guide's date from it, and its file name carries it"};
  }
  if (!isCalendarDate(*date)) {
    throw Refusal{"the version date " + *date + " of " + p[0] + " is not a date (YYYYMMDD)"};
  }
  const std::string path = output(p[1], guideFileName(*date));
  const std::optional<std::string> key = keyFrom(args);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.push_back(p[0]);
  refuseOutput(path, inputs);
  std::string error;
  return finish(buildGuide(description, path, key, &error), path, error);
}

int synthetic(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain", "--long-text-spaces"});
  args.allowOnly({"--seed", "--picture-bytes", "--version-date", "--long-texts", "--long-cuisines",
                  "--long-text-spaces", "--key-file", "--plain"});
  const auto& p = args.positional(2);
  SyntheticOptions options;
  options.places = static_cast<int>(wholeNumber(p[0], "N", kMostPlaces));
  if (const auto seed = args.one("--seed")) {
    options.seed = wholeNumber(*seed, "--seed", std::numeric_limits<uint64_t>::max());
  }
  if (const auto bytes = args.one("--picture-bytes")) {
    options.pictureBytes = wholeNumber(*bytes, "--picture-bytes", kMostPictureBytes);
  }
  const uint64_t pictures = uint64_t(options.places) * options.pictureBytes;
  if (pictures > kMostPlacePictureBytes) {
    throw UsageError{"N × --picture-bytes must be at most " +
                     std::to_string(kMostPlacePictureBytes) + " (a synthetic guide's pictures " +
                     "are made in memory): " + std::to_string(options.places) + " × " +
                     std::to_string(options.pictureBytes) + " is " + std::to_string(pictures)};
  }
  if (const auto date = args.one("--version-date")) {
    if (!isCalendarDate(*date))
      throw UsageError{"--version-date " + *date + " is not a date (YYYYMMDD)"};
    options.versionDate = *date;
  }
  const auto longForm = [&](const char* option) -> std::optional<LongTexts> {
    const auto characters = args.one(option);
    if (!characters) return std::nullopt;
    return LongTexts{wholeNumber(*characters, option, kMostLongText),
                     args.has("--long-text-spaces")};
  };
  options.longTexts = longForm("--long-texts");
  options.longCuisines = longForm("--long-cuisines");
  if (args.has("--long-text-spaces") && !options.longTexts && !options.longCuisines) {
    throw UsageError{"--long-text-spaces needs --long-texts or --long-cuisines"};
  }
  const std::string path = output(p[1], guideFileName(options.versionDate));
  const std::optional<std::string> key = keyFrom(args);
  refuseOutput(path, secretFiles(args));
  std::string error;
  return finish(buildSyntheticGuide(options, path, key, &error), path, error);
}

// Whether --force may override the verdict: the app's judgement may be overridden, never damage,
// an input that is not a regular file, nor a failure of this machine.
bool forceable(const PatchVerdict& verdict) {
  return verdict.kind == PatchVerdict::Kind::refused;
}

// Says why a patch did not pass its check: an error (false), or, when --force may override it
// and is given, a warning (true).
bool reportRefusal(const std::string& patch, const PatchVerdict& verdict, bool force) {
  std::string why;
  switch (verdict.kind) {
    case PatchVerdict::Kind::refused:
      why = "the app would refuse the patch " + patch + ": " + verdict.message;
      break;
    case PatchVerdict::Kind::elsewhere:
      why = "the patch " + patch + " does not lead to the published guide: " + verdict.message;
      break;
    default:
      why = "the patch " + patch + " cannot be checked: " + verdict.message;
      break;
  }
  const bool warned = force && forceable(verdict);
  std::cerr << "zarbuto-guide: " << (warned ? "warning: " : "") << why
            << (warned ? " (--force)" : "") << "\n";
  return warned;
}

// A scratch folder of the run in the system's temporary folder.
std::unique_ptr<ScratchFolder> temporaryScratch() {
  auto scratch =
      std::make_unique<ScratchFolder>(ScratchFolder::temporaryFolder(), kTemporaryScratchPrefix);
  if (scratch->path().empty()) {
    throw Refusal{"cannot make a scratch folder in " + ScratchFolder::temporaryFolder().string() +
                  ": " + scratch->error()};
  }
  return scratch;
}

int patch(int argc, char** argv) {
  const Arguments args(argc, argv, {"--keep-version-date", "--force"});
  args.allowOnly(
      {"--statement", "--file", "--keep-version-date", "--from", "--force", "--key-file"});
  const auto& p = args.positional(3);
  if (const auto fault = patchDatesFault(p[0], p[1])) throw UsageError{*fault};
  const std::string name = patchFileName(p[0], p[1]);
  const std::string path = output(p[2], name);
  std::vector<PatchRow> rows;
  int64_t next = 1;
  for (const auto& statement : args.all("--statement")) rows.push_back({next++, statement});
  for (const auto& file : args.all("--file")) {
    std::istringstream in(inputText(file, "statement file"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      if (line == "NULL") {
        rows.push_back({next++, std::nullopt});
      } else {
        rows.push_back({next++, line});
      }
    }
  }
  if (!args.has("--keep-version-date")) {
    rows.push_back({next++, "UPDATE extras SET val='" + p[1] + "' WHERE key='version_date'"});
  }
  const std::optional<std::string> from = args.one("--from");
  const std::optional<std::string> key = keyFrom(args);
  if (from) refuseOtherStart(inputFile(*from, "guide"), key, path, p[0]);
  std::vector<std::string> inputs = args.all("--file");
  for (const std::string& file : secretFiles(args)) inputs.push_back(file);
  if (from) inputs.push_back(*from);
  refuseOutput(path, inputs);
  if (patchNameDates(fs::path(path).filename().string()) != std::pair{p[0], p[1]}) {
    throw Refusal{"the name of " + path + " does not carry the patch's dates (it must end in " +
                  p[0] + "-" + p[1] + ".db, as " + name +
                  " does): apply, publish and the app read a patch's dates from its name; name "
                  "it so, or give a folder"};
  }
  // Made and checked apart, under its own name, before it takes its place (an earlier file of
  // that name stays when it is refused).
  const auto scratch = temporaryScratch();
  const std::string checking = (scratch->path() / name).string();
  std::string error;
  if (!buildPatch(rows, checking, &error)) {
    // Said of OUT, and where it was being made: the scratch folder is no path of the publisher's.
    const std::string made = "cannot write " + checking + ": ";
    if (error.starts_with(made)) error = error.substr(made.size());
    return finish(false, path,
                  "cannot write " + path + ": " + error + " (in the temporary folder " +
                      ScratchFolder::temporaryFolder().string() +
                      ", where it is made and checked first)");
  }
  PatchVerdict verdict = checkPatch(checking, from, key, name);
  for (size_t at = verdict.message.find(checking); at != std::string::npos;
       at = verdict.message.find(checking, at + path.size())) {
    verdict.message.replace(at, checking.size(), path);
  }
  if (!verdict.accepted() && !reportRefusal(path, verdict, args.has("--force"))) {
    std::cerr << (!forceable(verdict) ? "Nothing is written.\n"
                  : from              ? "Nothing is written (--force writes it anyway).\n"
                         : "Nothing is written. It ran on an empty guide of every table; "
                           "--from GUIDE runs it on the guide it starts from, --force writes "
                           "it anyway.\n");
    return 1;
  }
  OutputFile file(path);
  const bool written = file.write([&](const std::string& made, std::string& reason) {
    return copyFile(checking, made, reason);
  });
  return finish(written && file.commit(), path, file.error());
}

int apply(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain"});
  args.allowOnly({"--key-file", "--plain"});
  const auto& p = args.positional(3);
  const std::optional<std::string> key = keyFrom(args);
  const auto [from, to] = patchDates(inputFile(p[1], "patch file"));
  refuseOtherStart(inputFile(p[0], "guide"), key, p[1], from);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.insert(inputs.begin(), {p[0], p[1]});
  refuseOutput(output(p[2], guideFileName(to)), inputs);
  const PatchVerdict verdict = applyPatch(p[0], p[1], p[2], key);
  if (verdict.kind == PatchVerdict::Kind::refused) {
    std::cerr << "zarbuto-guide: the app would refuse the patch: " << verdict.message << "\n";
    return 1;
  }
  if (verdict.kind == PatchVerdict::Kind::damaged) {
    std::cerr << "zarbuto-guide: the patch " << p[1] << " cannot be applied to " << p[0] << ": "
              << verdict.message << "\n";
    return 1;
  }
  return finish(verdict.accepted(), verdict.written, verdict.message);
}

int archive(int argc, char** argv) {
  const Arguments args(argc, argv, {});
  args.allowOnly({"--password-file"});
  const auto& p = args.positional(2);
  const auto [from, to] = patchDates(inputFile(p[0], "patch file"));
  const std::string name = patchArchiveName(from, to);
  const std::string path = output(p[1], name);
  if (const auto fault = patchFileFault(p[0])) {
    throw Refusal{p[0] + " is not a patch (a plain SQLite file with its table of statements " +
                  "updates(number, patch)): " + *fault};
  }
  const std::optional<std::string> password = passwordFrom(args);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.push_back(p[0]);
  refuseOutput(path, inputs);
  if (fs::path(path).filename() != name) {
    throw Refusal{"the archive " + path + " is not named " + name + ", the name the app asks " +
                  "for the patch " + p[0] + " and the only one it takes its entry from: name " +
                  "it so, or give a folder"};
  }
  std::string error;
  return finish(buildPatchArchive(p[0], path, password, &error, patchFileName(from, to)), path,
                error);
}

// Says what publishing left in the folder that it did not make.
void reportOthers(const std::string& folder) {
  constexpr size_t kNamed = 10;
  const std::vector<std::string> others = filesNotPublished(folder);
  if (others.empty()) return;
  std::cout << "left in " << folder << " as they were, not made by publish:";
  for (size_t i = 0; i < others.size() && i < kNamed; ++i) std::cout << " " << others[i];
  if (others.size() > kNamed) std::cout << " and " << others.size() - kNamed << " more";
  std::cout << "\n";
}

int publish(int argc, char** argv) {
  const Arguments args(argc, argv, {"--force"});
  args.allowOnly({"--base-url", "--patch", "--from", "--force", "--key-file", "--password-file"});
  const auto& p = args.positional(2);
  const std::optional<std::string> base = args.one("--base-url");
  if (!base) throw UsageError{"publish needs --base-url URL"};
  if (const auto fault = baseURLFault(*base)) throw UsageError{*fault};
  const bool force = args.has("--force");
  const std::optional<std::string> password = passwordFrom(args);
  const std::optional<std::string> key = keyFrom(args);
  inputFile(p[0], "guide");
  // One archive for each pair of dates: two patches of the same dates would write one archive.
  std::map<std::pair<std::string, std::string>, std::string> patchesByDates;
  for (const std::string& patch : args.all("--patch")) {
    const auto dates = patchDates(inputFile(patch, "patch file"));
    if (const auto [other, added] = patchesByDates.emplace(dates, patch); !added) {
      throw Refusal{"--patch " + other->second + " and --patch " + patch +
                    " are both patches from " + dates.first + " to " + dates.second +
                    ": one archive, " + patchArchiveName(dates.first, dates.second) +
                    ", holds the one phones take"};
    }
  }
  if (args.has("--patch") && !password &&
      platform::deploymentSettingIfPresent("PatchArchivePassword").value_or("").empty()) {
    throw Refusal{
        "no patch archive password (deployment setting PatchArchivePassword, or "
        "--password-file)"};
  }
  // The guides the patches start from, by their version dates: one for each date.
  std::map<std::string, std::string> starts;
  for (const std::string& from : args.all("--from")) {
    std::string unread;
    const std::optional<std::string> date =
        guideVersionDate(inputFile(from, "guide"), key, &unread);
    if (!date) throw Refusal{unread};
    if (const auto [other, added] = starts.emplace(*date, from); !added) {
      throw Refusal{"--from " + other->second + " and --from " + from + " are both guides of " +
                    *date + ": a patch from " + *date + " starts from one of them"};
    }
  }
  // The guide, checked as the app checks a guide it downloaded: one that does not read whole is
  // never published, one the app would refuse only with --force. It is checked on a thread of
  // its own while the patches are, and what it finds is said before anything of the patches.
  bool refused = false;
  bool failed = false;
  std::optional<GuideCheckAlongside> guideCheck(std::in_place, p[0], key);
  const auto reportGuide = [&] {
    if (!guideCheck) return;
    const PatchVerdict checked = guideCheck->verdict();
    guideCheck.reset();
    if (!checked.accepted()) {
      const bool warned = force && forceable(checked);
      std::cerr << "zarbuto-guide: " << (warned ? "warning: " : "") << checked.message
                << (warned ? " (--force)" : "") << "\n";
      if (!warned) (forceable(checked) ? refused : failed) = true;
    }
  };
  std::set<std::string> used;  // the dates of the guides some patch starts from
  try {
    for (const std::string& patch : args.all("--patch")) {
      const auto dates = patchNameDates(fs::path(patch).filename().string());
      if (!dates) continue;  // refused above
      // Each guide of its FROM date that phones may hold: the one given, and the one the site
      // holds (which it may have served), when that is another file.
      std::vector<std::string> froms;
      if (auto start = starts.find(dates->first); start != starts.end()) {
        froms.push_back(start->second);
        used.insert(start->first);
      }
      const std::string held = (fs::path(p[1]) / "ios" / guideFileName(dates->first)).string();
      if (const InputFile there(held, "guide"); there.ok() && !inputAt(held, froms)) {
        bool same = false;
        if (!froms.empty()) {
          const InputFile given(froms.front(), "guide");
          std::string unread;
          same = given.ok() && sameContents(there, given, unread) == true;
        }
        if (!same) froms.push_back(held);
      }
      if (froms.empty()) {
        // The app's rules and bounds at least, on an empty guide of every table.
        const PatchVerdict verdict = checkPatch(patch, std::nullopt, key);
        reportGuide();
        if (!verdict.accepted() && !reportRefusal(patch, verdict, force)) {
          (forceable(verdict) ? refused : failed) = true;
        }
        const std::string why = "the patch " + patch + " cannot be checked against the guide of " +
                                dates->first + " that phones hold: give that guide as --from " +
                                "GUIDE (or keep it in the site, ios/" +
                                guideFileName(dates->first) + ")";
        if (force) {
          std::cerr << "zarbuto-guide: warning: " << why
                    << " (--force: phones at that date may end with other data than the guide's)\n";
        } else {
          std::cerr << "zarbuto-guide: " << why << "\n";
          refused = true;
        }
        continue;
      }
      for (const std::string& from : froms) {
        const PatchVerdict verdict = checkPatchLeadsTo(patch, from, p[0], key);
        reportGuide();
        if (!verdict.accepted() && !reportRefusal(patch, verdict, force)) {
          (forceable(verdict) ? refused : failed) = true;
          break;
        }
      }
    }
  } catch (...) {
    // What the guide's check found comes first, as it would have.
    reportGuide();
    throw;
  }
  reportGuide();
  for (const auto& [date, from] : starts) {
    if (!used.contains(date)) {
      throw Refusal{"--from " + from + " is the guide of " + date +
                    ", which none of the patches starts from"};
    }
  }
  if (refused || failed) {
    std::cerr << (failed ? "Nothing is published.\n"
                         : "Nothing is published (--force publishes it anyway).\n");
    return 1;
  }
  std::vector<std::string> written;
  std::vector<std::string> withdrawn;
  std::string error;
  std::string warning;
  const bool published =
      publishUpdateFolder(p[0], p[1], *base, args.all("--patch"), key, password, &written, &error,
                          force ? ServedGuide::replace : ServedGuide::keep, &warning, &withdrawn);
  if (!warning.empty()) std::cerr << "zarbuto-guide: warning: " << warning << " (--force)\n";
  if (!published) {
    std::cerr << "zarbuto-guide: " << error << "\n";
    return 1;
  }
  for (const std::string& path : withdrawn) {
    std::cout << "removed " << path << ": it led to the guide the site held under that date "
              << "before, not to this one\n";
  }
  for (const std::string& path : written) std::cout << "wrote " << path << "\n";
  reportOthers(p[1]);
  return 0;
}

// The engine opens its files without waiting (O_NONBLOCK, which changes nothing for a regular
// file): every input is checked to be a regular file first (InputFile.h), and should a FIFO take
// its place meanwhile, opening it does not wait for a writer that never comes.
int openWithoutWaiting(const char* path, int flags, int mode) {
  return ::open(path, flags | O_NONBLOCK, mode);
}

void openDatabasesWithoutWaiting() {
  sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
  if (files != nullptr && files->xSetSystemCall != nullptr) {
    files->xSetSystemCall(files, "open", reinterpret_cast<sqlite3_syscall_ptr>(openWithoutWaiting));
  }
}

// Whether the command line asks for the help: the form "help", or --help or -h anywhere
// (`zarbuto-guide publish --help`).
bool asksForHelp(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "help") return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

void prepareToolProcess() {
  openDatabasesWithoutWaiting();
  readDatabasesAhead();
  removeScratchOnSignals();
  // Past a file-size limit a write fails with "File too large", which is reported; so does a
  // write into a pipe whose reader has gone ("Broken pipe"), instead of ending the run there.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  setNotePrinter([](NoteKind kind, const std::string& text) {
    if (kind == NoteKind::removed) {
      std::cout << text << "\n";
    } else {
      std::cerr << "zarbuto-guide: warning: " << text << "\n";
    }
  });
  removeScratchOfEndedRuns(ScratchFolder::temporaryFolder(), kTemporaryScratchPrefix);
}

int runTool(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "";
  if (asksForHelp(argc, argv)) {
    // Help that does not reach its reader (a full disk, a closed pipe) is a write that failed.
    ::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    std::cout << toolUsage() << std::flush;
    if (!std::cout) {
      const int reason = errno;
      std::cerr << "zarbuto-guide: cannot write the help to the standard output"
                << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string())
                << "\n";
      return 1;
    }
    return 0;
  }
  try {
    if (form == "build") return build(argc, argv);
    if (form == "synthetic") return synthetic(argc, argv);
    if (form == "patch") return patch(argc, argv);
    if (form == "apply") return apply(argc, argv);
    if (form == "archive") return archive(argc, argv);
    if (form == "publish") return publish(argc, argv);
    throw UsageError{form.empty() ? "no form given" : "unknown form " + form};
  } catch (const UsageError& e) {
    std::cerr << "zarbuto-guide: " << e.message << "\n(zarbuto-guide --help lists the forms)\n";
    return 2;
  } catch (const Refusal& e) {
    std::cerr << "zarbuto-guide: " << e.message << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "zarbuto-guide: not enough memory for " << form << ": nothing is written\n";
    return 1;
  } catch (const fs::filesystem_error& e) {
    // A path that could not be looked at (a name too long): named as given, with the reason.
    std::cerr << "zarbuto-guide: cannot use " << e.path1().string() << ": " << e.code().message()
              << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "zarbuto-guide: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace guide
