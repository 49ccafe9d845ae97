// The forms of zarbuto-guide: each checks its arguments and files before it writes anything.
#include "guide/ToolForms.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "guide/OutputFile.h"
#include "guide/PatchCheck.h"
#include "guide/ScratchFolder.h"
#include "guide/ToolArguments.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

// The ranges of the numbers a form takes.
constexpr uint64_t kMostPlaces = 1'000'000;
constexpr uint64_t kMostPictureBytes = 16 << 20;
constexpr uint64_t kMostLongText = 10'000'000;
// Of N × B: a synthetic guide's pictures are made in memory (up to six a place).
constexpr uint64_t kMostPlacePictureBytes = uint64_t{1} << 30;

// Where the file named `name` goes for an OUT argument: into it when it is a folder.
std::string output(const std::string& out, const std::string& name) {
  return fs::is_directory(out) ? (fs::path(out) / name).string() : out;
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
  return 0;
}

// The version date of a guide a patch starts from, which must be the patch's FROM.
void refuseOtherStart(const std::string& guidePath, const std::optional<std::string>& key,
                      const std::string& patch, const std::string& from) {
  const std::optional<std::string> date = guideVersionDate(guidePath, key);
  if (!date) {
    throw Refusal{"cannot read the version date of " + guidePath +
                  " (not a guide, or another key)"};
  }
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
  const auto description = GuideDescription::fromJsonFile(inputFile(p[0], "description file"));
  const std::optional<std::string> date = description.versionDate();
  if (date && !isCalendarDate(*date)) {
    throw Refusal{"the version date " + *date + " of " + p[0] + " is not a date (YYYYMMDD)"};
  }
  const std::string path = output(p[1], guideFileName(date.value_or("")));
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

// Says why a patch did not pass its check: an error (false), or with --force a warning.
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
  std::cerr << "zarbuto-guide: " << (force ? "warning: " : "") << why << (force ? " (--force)" : "")
            << "\n";
  return force;
}

// A check that could not run (a full disk, an unreadable guide) is no reason to force anything.
bool checkFailed(const PatchVerdict& verdict) {
  return verdict.kind == PatchVerdict::Kind::failed;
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
    std::ifstream in(inputFile(file, "statement file"));
    if (!in) throw Refusal{"cannot read the statement file " + file};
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
  if (!buildPatch(rows, checking, &error)) return finish(false, path, error);
  const PatchVerdict verdict = checkPatch(checking, from, key, name);
  if (!verdict.accepted() && !reportRefusal(path, verdict, args.has("--force"))) {
    std::cerr << (checkFailed(verdict) ? "Nothing is written.\n"
                  : from               ? "Nothing is written (--force writes it anyway).\n"
                         : "Nothing is written. It ran on an empty guide of every table; "
                           "--from GUIDE runs it on the guide it starts from, --force writes "
                           "it anyway.\n");
    return 1;
  }
  platform::removeInterruptedWrites(path);  // what earlier versions of the tool left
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

// A UsageError unless `text` is an http or https address that a site can be served at.
void refuseBaseURL(const std::string& text) {
  const std::optional<platform::NSURL> base = platform::NSURL::URLWithString(text);
  if (!base || (base->scheme() != "http" && base->scheme() != "https") || base->host().empty() ||
      base->query() || base->fragment()) {
    throw UsageError{"--base-url must be an http or https address: " + text};
  }
}

int publish(int argc, char** argv) {
  const Arguments args(argc, argv, {"--force"});
  args.allowOnly({"--base-url", "--patch", "--from", "--force", "--key-file", "--password-file"});
  const auto& p = args.positional(2);
  const std::optional<std::string> base = args.one("--base-url");
  if (!base) throw UsageError{"publish needs --base-url URL"};
  refuseBaseURL(*base);
  const bool force = args.has("--force");
  const std::optional<std::string> password = passwordFrom(args);
  const std::optional<std::string> key = keyFrom(args);
  inputFile(p[0], "guide");
  for (const std::string& patch : args.all("--patch")) {
    patchDates(inputFile(patch, "patch file"));
  }
  if (args.has("--patch") && !password &&
      platform::deploymentSettingIfPresent("PatchArchivePassword").value_or("").empty()) {
    throw Refusal{
        "no patch archive password (deployment setting PatchArchivePassword, or "
        "--password-file)"};
  }
  // The guides the patches start from, by their version dates.
  std::map<std::string, std::string> starts;
  for (const std::string& from : args.all("--from")) {
    const std::optional<std::string> date = guideVersionDate(inputFile(from, "guide"), key);
    if (!date) {
      throw Refusal{"cannot read the version date of " + from + " (not a guide, or another key)"};
    }
    starts[*date] = from;
  }
  std::set<std::string> used;  // the dates of the guides some patch starts from
  bool refused = false;
  bool failed = false;
  for (const std::string& patch : args.all("--patch")) {
    const auto dates = patchNameDates(fs::path(patch).filename().string());
    auto start = dates ? starts.find(dates->first) : starts.end();
    const PatchVerdict verdict = start != starts.end()
                                     ? checkPatchLeadsTo(patch, start->second, p[0], key)
                                     : checkPatch(patch, std::nullopt, key);
    if (start != starts.end()) used.insert(start->first);
    if (!verdict.accepted() && !reportRefusal(patch, verdict, force)) {
      (checkFailed(verdict) ? failed : refused) = true;
    }
  }
  for (const auto& [date, from] : starts) {
    if (!used.contains(date)) {
      throw Refusal{"--from " + from + " is the guide of " + date +
                    ", which none of the patches starts from"};
    }
  }
  // The guide itself, as the app checks one it downloads.
  if (const std::optional<std::string> why = guideRefusal(p[0], key)) {
    std::cerr << "zarbuto-guide: " << (force ? "warning: " : "")
              << "the app would refuse the guide " << p[0] << ": " << *why
              << (force ? " (--force)" : "") << "\n";
    refused = refused || !force;
  }
  if (refused || failed) {
    std::cerr << (refused ? "Nothing is published (--force publishes it anyway).\n"
                          : "Nothing is published.\n");
    return 1;
  }
  if (force) {
    const std::optional<std::string> date = guideVersionDate(p[0], key);
    if (const auto fault = date ? servedGuideFault(p[0], *date, p[1]) : std::nullopt) {
      std::cerr << "zarbuto-guide: warning: " << *fault << " (--force)\n";
    }
  }
  std::vector<std::string> written;
  std::string error;
  if (!publishUpdateFolder(p[0], p[1], *base, args.all("--patch"), key, password, &written, &error,
                           force ? ServedGuide::replace : ServedGuide::keep)) {
    std::cerr << "zarbuto-guide: " << error << "\n";
    return 1;
  }
  for (const std::string& path : written) std::cout << "wrote " << path << "\n";
  reportOthers(p[1]);
  return 0;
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
  removeScratchOnSignals();
  // Past a file-size limit a write fails with "File too large", which is reported.
  ::signal(SIGXFSZ, SIG_IGN);
  removeScratchOfEndedRuns(ScratchFolder::temporaryFolder(), kTemporaryScratchPrefix);
}

int runTool(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "";
  if (asksForHelp(argc, argv)) {
    // Help that does not reach its reader (a full disk, a closed pipe) is a write that failed.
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
  } catch (const std::exception& e) {
    std::cerr << "zarbuto-guide: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace guide
