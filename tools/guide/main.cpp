// zarbuto-guide: makes guide files, patch files and patch archives.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "guide/PatchCheck.h"
#include "guide/ToolArguments.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/PropertyList.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    R"(zarbuto-guide: makes guide database files, patch files, patch archives and update folders.

  zarbuto-guide build DESCRIPTION.json OUT [--key-file FILE | --plain]
      Builds the guide a JSON description gives (see resources/sample-guide.json).
  zarbuto-guide synthetic N OUT [--seed S] [--picture-bytes B] [--version-date YYYYMMDD]
                                [--long-texts CHARACTERS] [--long-cuisines CHARACTERS]
                                [--long-text-spaces]
                                [--key-file FILE | --plain]
      Builds a guide of N invented places (the same for the same seed; default seed 1,
      pictures of 600 bytes, version date 20170301). --long-texts makes the first place's
      name, address and descriptions, its municipality's name and its first cuisine's names
      that many characters long, each one word (with --long-text-spaces, words with spaces);
      --long-cuisines makes the names of every cuisine (so of every place) that long.
  zarbuto-guide patch FROM TO OUT [--statement SQL]... [--file FILE] [--keep-version-date]
                      [--from GUIDE] [--force] [--key-file FILE]
      Writes a patch from the guide of version date FROM to the one of TO: a plain SQLite file
      whose table `updates` holds one numbered row per statement (--statement in order, then
      every non-empty line of FILE; a line "NULL" is a NULL row). Unless --keep-version-date,
      a last row sets the guide's "version_date" to TO (the app takes a patch only when its
      result is of the TO date of its name). The rows run first as the app runs
      them (its rules and bounds, its code): on the guide the patch starts from (--from), else
      on an empty guide of every table. A patch the app would refuse is not written: the
      statement is named with the app's reason and the status is 1; --force writes it anyway,
      with a warning (to see what phones do with it).
  zarbuto-guide apply GUIDE PATCH OUT [--key-file FILE | --plain]
      Applies a patch to a copy of a guide as the app does and writes the patched guide (the
      guide to publish beside the patch).
  zarbuto-guide archive PATCH OUT [--password-file FILE]
      Packs a patch file into a zip archive protected with the patch archive password.
  zarbuto-guide publish GUIDE.db FOLDER --base-url URL [--patch PATCH.db]... [--from GUIDE]...
                        [--force] [--key-file FILE] [--password-file FILE]
      Lays out an update folder that any static web server can serve as it is, with URL the
      address at which FOLDER is served (http or https): FOLDER/ios/last.txt ("YYYYMMDD|" and
      the guide's address URL/ios/zarbuto-YYYYMMDD.db), the guide under that dated name in
      FOLDER/ios/, and each patch (made by `patch`, leading to the guide's date) as its
      password-protected archive FOLDER/ios/u2/update-FROM-TO.zip, the name the app asks for.
      Each file is made whole first; then each takes its place, last.txt last, so the site
      served before stays whole and served until the new one is complete. Each patch is
      checked first as `patch` checks it; given the guide it starts from (a --from GUIDE of its
      FROM date), it is applied to a copy of that guide and must lead to the published guide:
      the same version date, the same tables and columns. Nothing is published when a check
      fails (status 1); --force publishes anyway, with a warning. For example:
        zarbuto-guide publish new/zarbuto-20170315.db site --base-url http://127.0.0.1:8000 \
            --patch update-20170301-20170315.db --from old/zarbuto-20170301.db
        python3 -m http.server 8000 --bind 127.0.0.1 --directory site
  zarbuto-guide --help
      Prints this text.

OUT may be a folder: the file then takes the name the app expects, "zarbuto-YYYYMMDD.db" for a
guide (its version date), "update-FROM-TO.db" for a patch and "update-FROM-TO.zip" for the
archive of a patch of that name. Dates are days of the calendar, YYYYMMDD; a patch's FROM comes
before its TO, and the guide it starts from (apply's GUIDE, patch's --from) is the guide of its
FROM date. A patch to archive is a plain SQLite file with its table of statements `updates`.

Every file is written whole under a temporary name in its folder, then renamed into place: a
failure (a full disk, a refused check) leaves the file it would replace as it was and nothing
beside it; a kill leaves a temporary file that the next run writing that file removes. An output
that is one of the inputs (the same file) is refused before anything is written. publish leaves
the other files of FOLDER as they are and names them.

Guides are keyed (and read, by apply, publish and --from) with the guide key: the deployment
setting GuideKey (environment variable ZARBUTO_GUIDE_KEY, or Deployment.plist of the bundle
named by ZARBUTO_BUNDLE), or the first line of --key-file (an empty one is refused); --plain
writes (or reads) an unencrypted file. Archives use the deployment setting
PatchArchivePassword (ZARBUTO_PATCH_ARCHIVE_PASSWORD) or the first line of --password-file.
Secrets are never printed.
)";

using guide::Arguments;
using guide::inputFile;
using guide::keyFrom;
using guide::passwordFrom;
using guide::Refusal;
using guide::refuseOutputOverInput;
using guide::secretFiles;
using guide::UsageError;

std::string output(const std::string& out, const std::string& name) {
  return fs::is_directory(out) ? (fs::path(out) / name).string() : out;
}

int64_t number(const std::string& text, const std::string& what) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{what + " must be a number: " + text};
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
  const std::optional<std::string> date = guide::guideVersionDate(guidePath, key);
  if (!date) {
    throw Refusal{"cannot read the version date of " + guidePath +
                  " (not a guide, or another key)"};
  }
  if (*date != from) {
    throw Refusal{"the patch " + patch + " starts from the guide of " + from + ", and " +
                  guidePath + " is the guide of " + *date};
  }
}

int build(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain"});
  args.allowOnly({"--key-file", "--plain"});
  const auto& p = args.positional(2);
  const auto description =
      guide::GuideDescription::fromJsonFile(inputFile(p[0], "description file"));
  const std::optional<std::string> date = description.versionDate();
  if (date && !guide::isCalendarDate(*date)) {
    throw Refusal{"the version date " + *date + " of " + p[0] + " is not a date (YYYYMMDD)"};
  }
  const std::string path = output(p[1], guide::guideFileName(date.value_or("")));
  const std::optional<std::string> key = keyFrom(args);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.push_back(p[0]);
  refuseOutputOverInput(path, inputs);
  std::string error;
  return finish(guide::buildGuide(description, path, key, &error), path, error);
}

int synthetic(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain", "--long-text-spaces"});
  args.allowOnly({"--seed", "--picture-bytes", "--version-date", "--long-texts", "--long-cuisines",
                  "--long-text-spaces", "--key-file", "--plain"});
  const auto& p = args.positional(2);
  guide::SyntheticOptions options;
  options.places = static_cast<int>(number(p[0], "N"));
  if (const auto seed = args.one("--seed"))
    options.seed = static_cast<uint64_t>(number(*seed, "--seed"));
  if (const auto bytes = args.one("--picture-bytes")) {
    options.pictureBytes = static_cast<size_t>(number(*bytes, "--picture-bytes"));
  }
  if (const auto date = args.one("--version-date")) {
    if (!guide::isCalendarDate(*date))
      throw UsageError{"--version-date " + *date + " is not a date (YYYYMMDD)"};
    options.versionDate = *date;
  }
  const auto longForm = [&](const char* option) -> std::optional<guide::LongTexts> {
    const auto characters = args.one(option);
    if (!characters) return std::nullopt;
    return guide::LongTexts{static_cast<size_t>(number(*characters, option)),
                            args.has("--long-text-spaces")};
  };
  options.longTexts = longForm("--long-texts");
  options.longCuisines = longForm("--long-cuisines");
  if (args.has("--long-text-spaces") && !options.longTexts && !options.longCuisines) {
    throw UsageError{"--long-text-spaces needs --long-texts or --long-cuisines"};
  }
  const std::string path = output(p[1], guide::guideFileName(options.versionDate));
  const std::optional<std::string> key = keyFrom(args);
  refuseOutputOverInput(path, secretFiles(args));
  std::string error;
  return finish(guide::buildSyntheticGuide(options, path, key, &error), path, error);
}

// Says why a patch did not pass its check: an error (false), or with --force a warning.
bool reportRefusal(const std::string& patch, const guide::PatchVerdict& verdict, bool force,
                   const std::string& hint) {
  std::string why;
  switch (verdict.kind) {
    case guide::PatchVerdict::Kind::refused:
      why = "the app would refuse the patch " + patch + ": " + verdict.message;
      break;
    case guide::PatchVerdict::Kind::elsewhere:
      why = "the patch " + patch + " does not lead to the published guide: " + verdict.message;
      break;
    default:
      why = "the patch " + patch + " cannot be checked: " + verdict.message;
      break;
  }
  if (force) {
    std::cerr << "zarbuto-guide: warning: " << why << " (--force)\n";
    return true;
  }
  std::cerr << "zarbuto-guide: " << why << "\n" << hint;
  return false;
}

// A folder of the system's temporary folder, removed with everything in it.
class ScratchFolder final {
 public:
  ScratchFolder() {
    std::error_code ignored;
    std::string pattern = (fs::temp_directory_path(ignored) / "zarbuto-guide-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw Refusal{"cannot make a scratch folder"};
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  fs::path path() const { return path_; }

 private:
  std::string path_;
};

int patch(int argc, char** argv) {
  const Arguments args(argc, argv, {"--keep-version-date", "--force"});
  args.allowOnly(
      {"--statement", "--file", "--keep-version-date", "--from", "--force", "--key-file"});
  const auto& p = args.positional(3);
  if (const auto fault = guide::patchDatesFault(p[0], p[1])) throw UsageError{*fault};
  std::vector<guide::PatchRow> rows;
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
  const std::string name = guide::patchFileName(p[0], p[1]);
  const std::string path = output(p[2], name);
  const std::optional<std::string> from = args.one("--from");
  const std::optional<std::string> key = keyFrom(args);
  if (from) refuseOtherStart(inputFile(*from, "guide"), key, path, p[0]);
  std::vector<std::string> inputs = args.all("--file");
  for (const std::string& file : secretFiles(args)) inputs.push_back(file);
  if (from) inputs.push_back(*from);
  refuseOutputOverInput(path, inputs);
  // Made and checked apart, under its own name, before it takes its place (an earlier file of
  // that name stays when it is refused).
  const ScratchFolder scratch;
  const std::string checking = (scratch.path() / name).string();
  std::string error;
  if (!guide::buildPatch(rows, checking, &error)) return finish(false, path, error);
  const guide::PatchVerdict verdict = guide::checkPatch(checking, from, key, name);
  if (!verdict.accepted() &&
      !reportRefusal(path, verdict, args.has("--force"),
                     from ? "Nothing is written (--force writes it anyway).\n"
                          : "Nothing is written. It ran on an empty guide of every table; "
                            "--from GUIDE runs it on the guide it starts from, --force writes "
                            "it anyway.\n")) {
    return 1;
  }
  platform::removeInterruptedWrites(path);
  platform::FileReplacement file(path);
  std::error_code failure;
  const bool written = file.write([&](const std::string& temporary) {
    fs::copy_file(checking, temporary, failure);
    return !failure;
  });
  return finish(written && file.commit(), path, "cannot write " + path);
}

int apply(int argc, char** argv) {
  const Arguments args(argc, argv, {"--plain"});
  args.allowOnly({"--key-file", "--plain"});
  const auto& p = args.positional(3);
  const std::optional<std::string> key = keyFrom(args);
  const auto dates =
      guide::patchNameDates(fs::path(inputFile(p[1], "patch file")).filename().string());
  if (!dates) throw Refusal{"the patch name carries no dates (update-FROM-TO.db): " + p[1]};
  if (const auto fault = guide::patchDatesFault(dates->first, dates->second)) {
    throw Refusal{"the patch " + p[1] + " has no patch's dates: " + *fault};
  }
  refuseOtherStart(inputFile(p[0], "guide"), key, p[1], dates->first);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.insert(inputs.begin(), {p[0], p[1]});
  if (!fs::is_directory(p[2])) refuseOutputOverInput(p[2], inputs);
  const guide::PatchVerdict verdict = guide::applyPatch(p[0], p[1], p[2], key);
  if (verdict.kind == guide::PatchVerdict::Kind::refused) {
    std::cerr << "zarbuto-guide: the app would refuse the patch: " << verdict.message << "\n";
    return 1;
  }
  return finish(verdict.accepted(), verdict.written, verdict.message);
}

int archive(int argc, char** argv) {
  const Arguments args(argc, argv, {});
  args.allowOnly({"--password-file"});
  const auto& p = args.positional(2);
  std::string name = fs::path(inputFile(p[0], "patch file")).filename().string();
  if (const auto dates = guide::patchNameDates(name)) {
    if (const auto fault = guide::patchDatesFault(dates->first, dates->second)) {
      throw Refusal{"the patch " + p[0] + " has no patch's dates: " + *fault};
    }
    name = guide::patchArchiveName(dates->first, dates->second);
  } else if (fs::is_directory(p[1])) {
    throw UsageError{"the patch name carries no dates: name the archive"};
  }
  if (const auto fault = guide::patchFileFault(p[0])) {
    throw Refusal{p[0] + " is not a patch (a plain SQLite file with its table of statements " +
                  "updates(number, patch)): " + *fault};
  }
  const std::string path = output(p[1], name);
  const std::optional<std::string> password = passwordFrom(args);
  std::vector<std::string> inputs = secretFiles(args);
  inputs.push_back(p[0]);
  refuseOutputOverInput(path, inputs);
  std::string error;
  return finish(guide::buildPatchArchive(p[0], path, password, &error), path, error);
}

// Says what publishing left in the folder that it did not make.
void reportOthers(const std::string& folder) {
  constexpr size_t kNamed = 10;
  const std::vector<std::string> others = guide::filesNotPublished(folder);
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
  const std::optional<std::string> password = passwordFrom(args);
  const std::optional<std::string> key = keyFrom(args);
  inputFile(p[0], "guide");
  for (const std::string& patch : args.all("--patch")) inputFile(patch, "patch file");
  // The guides the patches start from, by their version dates.
  std::map<std::string, std::string> starts;
  for (const std::string& from : args.all("--from")) {
    const std::optional<std::string> date = guide::guideVersionDate(inputFile(from, "guide"), key);
    if (!date) throw UsageError{"cannot read the version date of " + from};
    starts[*date] = from;
  }
  std::set<std::string> used;  // the dates of the guides some patch starts from
  bool refused = false;
  for (const std::string& patch : args.all("--patch")) {
    const auto dates = guide::patchNameDates(fs::path(patch).filename().string());
    auto start = dates ? starts.find(dates->first) : starts.end();
    const guide::PatchVerdict verdict =
        start != starts.end() ? guide::checkPatchLeadsTo(patch, start->second, p[0], key)
                              : guide::checkPatch(patch, std::nullopt, key);
    if (start != starts.end()) used.insert(start->first);
    if (!verdict.accepted() && !reportRefusal(patch, verdict, args.has("--force"), "")) {
      refused = true;
    }
  }
  for (const auto& [date, from] : starts) {
    if (!used.contains(date)) throw UsageError{"--from " + from + " starts none of the patches"};
  }
  if (refused) {
    std::cerr << "Nothing is published (--force publishes it anyway).\n";
    return 1;
  }
  std::vector<std::string> written;
  std::string error;
  if (!guide::publishUpdateFolder(p[0], p[1], *base, args.all("--patch"), key, password, &written,
                                  &error)) {
    std::cerr << "zarbuto-guide: " << error << "\n";
    return 1;
  }
  for (const std::string& path : written) std::cout << "wrote " << path << "\n";
  reportOthers(p[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "";
  if (form == "--help" || form == "-h" || form == "help") {
    std::cout << kUsage;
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
  } catch (const std::exception& e) {
    std::cerr << "zarbuto-guide: " << e.what() << "\n";
    return 1;
  }
}
