// The guide builder: writes guide database files, patch files and patch archives.
//
// Guides are SQLCipher files with the default settings of the installed SQLCipher, keyed with
// the guide key (the deployment setting "GuideKey" unless a key is given; an empty key gives a
// plain SQLite file). Every file is written as OutputFile.h writes it: only over a regular file
// (or through a link to one), whole in a scratch folder beside `out` (a guide in one
// transaction), flushed and renamed over `out` only when complete: a failure (a full disk, a
// refused statement) leaves `out` as it was and nothing beside it. Every table has INTEGER
// PRIMARY KEY ids where it has ids, an index on each restaurant_id look-up, and its picture column
// last. Patches are plain SQLite files with the table `updates` (`number`, `patch`). Patch archives
// are zip files protected with the patch archive password (the deployment setting
// "PatchArchivePassword" unless one is given), holding the patch file.
// Thread contract: free functions; any thread; distinct output paths may be built at once.
// Failures answer false and, when `error` is given, say why (never with the key or password):
// "cannot write OUT: " and the system's reason for a file that cannot be written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "guide/GuideDescription.h"

namespace guide {

// Writes the described guide to `out` (replacing it).
bool buildGuide(const GuideDescription& description, const std::string& out,
                const std::optional<std::string>& key = std::nullopt, std::string* error = nullptr);

// Texts of one place far longer than a real guide holds, for trying the app on them.
struct LongTexts {
  size_t characters = 100'000;  // Unicode scalar values of each text
  // With spaces, the ordinary text is repeated with a space between repeats; without, its own
  // spaces are left out too, so each text is one word.
  bool spaces = false;
  // With spaces and not 0: words of this many letters (a to z), each drawn apart, instead of
  // repeats of the ordinary text. Every suffix of each is a term of the side index of its own:
  // the most a text of that length costs there.
  size_t drawnWordLetters = 0;
};

struct SyntheticOptions {
  int places = 100;
  uint64_t seed = 1;
  // Size of each picture blob in bytes (small real PNG/JPEG pictures padded to this size).
  size_t pictureBytes = 600;
  std::string versionDate = "20170301";
  // When set, every province gets exactly this many offers (or promotions), spread evenly over
  // its places (a place gets several when they outnumber the province's places), instead of the
  // drawn ones (about one place in five with an offer, one in ten promoted). Every other row is
  // the same as without them. One offer in five has ended (valid to 2017-02-01).
  std::optional<int> offersPerProvince{};
  std::optional<int> promotionsPerProvince{};
  // When set, the first place's name, search name, address and descriptions (both languages),
  // the name of its municipality and the names of its first cuisine (both languages) are each
  // that long, made by repeating their ordinary text. Every other row is the same as without.
  std::optional<LongTexts> longTexts{};
  // When set, the names of every cuisine (both languages) are each that long, made by repeating
  // their ordinary text, so that every place has cuisines of such names. Every other row is the
  // same as without.
  std::optional<LongTexts> longCuisines{};
};

// The text repeated (with a space between repeats, or with its own spaces left out), or drawn
// words (the same for the same text), cut to `characters` Unicode scalar values; empty for an
// empty text.
std::string lengthened(const std::string& text, const LongTexts& longTexts);

// A guide of `places` invented restaurants in nine provinces (ids 1 to 8 and 19) with four
// municipalities each (places go to the 36 municipalities in turn); every table is filled. The same
// options always give the same rows.
GuideDescription syntheticDescription(const SyntheticOptions& options);
bool buildSyntheticGuide(const SyntheticOptions& options, const std::string& out,
                         const std::optional<std::string>& key = std::nullopt,
                         std::string* error = nullptr);

// One row of a patch's `updates` table; an absent patch is NULL.
struct PatchRow {
  int64_t number = 0;
  std::optional<std::string> patch{};
};

// Writes a patch file with the rows as given.
bool buildPatch(const std::vector<PatchRow>& rows, const std::string& out,
                std::string* error = nullptr);
// Writes a patch file with one row per statement text, numbered from 1.
bool buildPatch(const std::vector<std::string>& statements, const std::string& out,
                std::string* error = nullptr);

// Writes a zip archive at `zipPath` holding the patch file as its one entry (named
// `entryName`, or the patch's file name when that is empty), encrypted with the password
// (traditional PKWARE encryption).
bool buildPatchArchive(const std::string& patchPath, const std::string& zipPath,
                       const std::optional<std::string>& password = std::nullopt,
                       std::string* error = nullptr, const std::string& entryName = {});
// Makes that archive at `zipPath` itself, a file being made (OutputFile.h); false with the
// library's and the system's reason.
bool makePatchArchive(const std::string& patchPath, const std::string& zipPath,
                      const std::string& entryName, const std::string& password,
                      std::string& reason);

// What publishing does about the guide that a site already serves (what its last.txt says, read
// as the app reads it, and the guides it holds).
enum class ServedGuide {
  replace,  // publishes over it, whatever it is
  // Refuses a guide older than the one served, and another guide (other bytes) under a date the
  // site serves or holds a guide of: phones that took the one served would keep it, and
  // disagree with fresh downloads.
  keep,
};

// Lays out an update folder that any static web server can serve as it is, under
// `folder`/ios/: "last.txt" holding "YYYYMMDD|" and the guide's absolute address under
// `baseURL` (baseURL + "/ios/zarbuto-YYYYMMDD.db") and a line break; the guide copied under
// that dated name (its version date read from the guide with the key); and each patch file
// (named "…FROM-TO.db", as `patch` writes it) as its password-protected archive
// "u2/update-FROM-TO.zip", the name the app asks for, holding it as "update-FROM-TO.db" (the
// archive's name with ".db", the only entry the app takes from it). `baseURL` must be an
// absolute http or https address that the app reads (baseURLFault), and last.txt must read back,
// with the app's own reader (database/UpdateInfo.h), as the guide's date and address; each patch
// must lead to the published guide's date (TO), as the app only asks for those; no output may be
// one of the inputs, nor anything else than a regular file. Every input is read as InputFile.h
// reads it: nothing but a regular file, never waited on. One publishing at a time lays out a
// folder: it holds the folder's lock (ScratchFolder.h's FolderLock) while it works, and fails at
// once, changing nothing, when another run holds it. Under the lock it reads what the site
// serves (checkServedSite): a last.txt that cannot be read as the app reads it fails the
// publishing whatever `servedGuide` says; with ServedGuide::keep it refuses what that names, and
// with ServedGuide::replace `warning` (when given) receives it. Existing files of the same names
// are replaced (keeping their modes and owners; a new file takes those of the site's
// "last.txt"): every new file is first made whole in a scratch folder, every name is checked
// (OutputFile::replaceable), then each takes its place, the guide, the archives and "last.txt"
// last, so the site served before stays whole and served until the new one is complete, and a
// failure (a full disk, a file that cannot be replaced) leaves it as it was: files already in
// place are put back (one that cannot be is named in `error`), and the folders it made are
// removed. A kill leaves either, and scratch folders that the next run writing into those
// folders removes. `written` receives the paths written, in order. What the app makes of the
// guide and the patches is not checked here (PatchCheck.h does it; the program's publish form
// runs it first), so tests can publish guides and patches the app refuses.
bool publishUpdateFolder(const std::string& guidePath, const std::string& folder,
                         const std::string& baseURL, const std::vector<std::string>& patches,
                         const std::optional<std::string>& key,
                         const std::optional<std::string>& password,
                         std::vector<std::string>* written = nullptr, std::string* error = nullptr,
                         ServedGuide servedGuide = ServedGuide::replace,
                         std::string* warning = nullptr,
                         std::vector<std::string>* withdrawn = nullptr);

// Why `baseURL` cannot be the address a site is served at: the app would not read it (with
// "/ios/…" after it) as an http or https address (UpdateInfo.h: "HTTP://X" it reads, a port
// out of range it does not), or it has a query or fragment, after which "/ios/…" would be no
// path. Nothing when it can.
std::optional<std::string> baseURLFault(const std::string& baseURL);

// The version date ("yyyyMMdd") a guide file holds, read with the key (the deployment
// setting GuideKey unless given); nothing when it cannot be read, and then `failure` (when
// given) says why: "cannot read the version date of P (not a guide, or another key)", "… (it has
// no version date)", "… (it does not read whole: REASON)", "cannot read the version date of P: "
// and the failure of this machine, or why the file is no input (InputFile.h: "the guide P is a
// FIFO, not a regular file").
std::optional<std::string> guideVersionDate(const std::string& guidePath,
                                            const std::optional<std::string>& key = std::nullopt,
                                            std::string* failure = nullptr);

// File names of the external interface; dates are "yyyyMMdd".
// "zarbuto-" + date + ".db"
std::string guideFileName(const std::string& date);
// "update-" + from + "-" + to + ".db"
std::string patchFileName(const std::string& from, const std::string& to);
// "update-" + from + "-" + to + ".zip"
std::string patchArchiveName(const std::string& from, const std::string& to);

// The guide's schema, as the statements that create it.
std::vector<std::string> guideSchema(const GuideDescription& description);

}  // namespace guide
