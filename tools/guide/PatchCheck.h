// What the app would make of a patch, found before it is made or published.
//
// A patch's rows run on a scratch guide under the app's own rules and bounds: the code the app
// applies downloaded patches with (database/PatchRun.h), with the bounds' defaults, which are
// what phones have. So a patch the app would refuse is known by the statement the app names and
// the reason it gives ("statement 2 is refused (not authorized to use function: load_extension)").
// Given the guide the patch starts from, the patched guide is also checked as the app checks it
// before use (version date, probe, "PRAGMA quick_check") and can be compared with the guide
// published beside the patch. Without it, the rows run on an empty guide of every table and
// column the guide builder makes, whose version date is the FROM date of the patch's name: that
// checks the statements against the rules and bounds, what they leave in the schema, and the
// version date they leave (it must be the TO date of the name, as the app requires), but not
// what they do to the rows of a real guide, nor how much they make a real guide grow (that bound
// is relative to the guide's size, so it is checked only on the guide the patch starts from).
// Guides are read with the guide key as GuideBuilder.h reads them (the deployment setting
// GuideKey unless a key is given; an empty key reads a plain file). The guide a check runs on
// is made in a scratch folder of the system's temporary folder (ScratchFolder.h: removed after
// the check, on SIGINT and SIGTERM, and after a kill by the next run); the guide that applyPatch
// writes is patched where it is made, beside its output (OutputFile.h).
// Thread contract: free functions; any thread; distinct output paths may be used at once. A
// GuideCheckAlongside is made and asked on one thread; its check runs on a thread of its own.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {
class DatabaseQueue;
}

namespace guide {

struct PatchVerdict {
  // accepted: the app applies it (and, where checked, it leads to the published guide);
  // refused: the app refuses it; elsewhere: the app applies it, but it does not lead to the
  // published guide's data (phones would end with other data, and no --force publishes it);
  // damaged: a file it reads (the patch, the guide it runs on, the result) does not read whole;
  // failed: it could not be checked (an input that is not a regular file, a failure of this
  // machine: a full disk, a read error, no memory, too many open files).
  // --force may override refused, the app's judgement; never elsewhere, damaged or failed.
  enum class Kind { accepted, refused, elsewhere, damaged, failed };
  Kind kind = Kind::failed;
  // Why not: the app's words ("statement 2 is refused (…)"), the difference from the published
  // guide, the damage found, or what kept it from being checked ("statement 1 could not run on
  // this machine (database or disk is full)").
  std::string message;
  // applyPatch: the patched guide written.
  std::string written;

  bool accepted() const { return kind == Kind::accepted; }
};

// Checks the guide file at `guidePath` as the app checks a guide it downloaded before it uses it
// (GuideCheck.h: whole pages, the key, version date, probe, real tables, "PRAGMA quick_check",
// which reads every page of its tables and indexes): accepted when it passes; refused (with the
// app's reason), damaged or failed otherwise.
PatchVerdict checkGuide(const std::string& guidePath,
                        const std::optional<std::string>& key = std::nullopt);

class InputFile;

// checkGuide on a thread of its own, while the caller does other work. The guide is opened (and
// what keeps it from being checked found) when the object is made, on the caller's thread, and
// kept open until verdict() is asked: a run opens its files in one order, however fast the
// threads go (a limit on open files meets the same step every time).
class GuideCheckAlongside final {
 public:
  GuideCheckAlongside(const std::string& guidePath,
                      const std::optional<std::string>& key = std::nullopt);
  // Waits for the check.
  ~GuideCheckAlongside();
  GuideCheckAlongside(const GuideCheckAlongside&) = delete;
  GuideCheckAlongside& operator=(const GuideCheckAlongside&) = delete;

  // Waits for the check and says its verdict, as checkGuide does (it throws what checkGuide
  // would, no memory); then closes the guide. Asked again, it says the same.
  PatchVerdict verdict();

 private:
  const std::string guidePath_;
  std::unique_ptr<InputFile> file_;
  std::shared_ptr<platform::DatabaseQueue> guide_;  // open while the check runs
  PatchVerdict verdict_;                            // without a guide: why not; else the check's
  std::exception_ptr failure_;                      // what the check threw
  std::jthread checking_;                           // last: ends first
};

// Runs the patch file on an empty guide of every table (its version date the first date of the
// patch's name) or, given `fromGuide`, on a copy of that guide. The patch's name is the file
// name of `patchPath` unless `name` gives it (when the file is a scratch copy of the patch).
PatchVerdict checkPatch(const std::string& patchPath,
                        const std::optional<std::string>& fromGuide = std::nullopt,
                        const std::optional<std::string>& key = std::nullopt,
                        const std::string& name = {});

// Applies the patch to a copy of the guide as the app does and, when the app would use the
// result, writes it to `out` (a folder: under the name "zarbuto-YYYYMMDD.db" of the TO date of
// the patch's name, the only date the app takes a result of), replacing a file there as
// OutputFile.h does (whole or not at all; never a file that is the guide or the patch, nor
// anything else than a regular file).
PatchVerdict applyPatch(const std::string& guidePath, const std::string& patchPath,
                        const std::string& out,
                        const std::optional<std::string>& key = std::nullopt);

// Whether the patch, applied to `fromGuide`, leads to `publishedGuide`: accepted when the app
// would use the result and it holds the published guide's data (GuideData.h: its version date,
// its tables with the same columns, the same rows); elsewhere with the first difference
// otherwise; failed when the two cannot be compared (a guide that does not read whole, this
// machine).
PatchVerdict checkPatchLeadsTo(const std::string& patchPath, const std::string& fromGuide,
                               const std::string& publishedGuide,
                               const std::optional<std::string>& key = std::nullopt);

}  // namespace guide
