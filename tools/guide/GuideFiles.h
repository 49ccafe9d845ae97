// What the guide builder checks of the files and dates it is given before it writes anything:
// dates that are days of the calendar, the dates of a patch's name, a file that is a patch, and
// an output that is one of the inputs.
// Thread contract: free functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace guide {

// Whether the text is a day of the (Gregorian) calendar written "yyyyMMdd": "20170228" is one,
// "20171345", "20170229" and "2017031" are not.
bool isCalendarDate(std::string_view text);

// The two dates of a patch file name ending in "FROM-TO.db" (eight digits each), as written;
// nothing for another name. Whether they are a patch's dates is patchDatesFault's to say.
std::optional<std::pair<std::string, std::string>> patchNameDates(std::string_view fileName);

// Why FROM and TO cannot be the dates of a patch ("20171345 is not a date (YYYYMMDD)", "FROM
// 20170315 must come before TO 20170301"); nothing when each is a day and FROM comes first.
std::optional<std::string> patchDatesFault(const std::string& from, const std::string& to);

// The first of `inputs` that is the very file at `output` (the same file by identity: the same
// path, another path to it, a hard or symbolic link); nothing when none is, or nothing is at
// `output` yet.
std::optional<std::string> inputAt(const std::string& output,
                                   const std::vector<std::string>& inputs);

// Why the file at `path` is not a patch: a patch is a plain SQLite file whose table `updates` (a
// real table, not a view) has the columns `number` and `patch`. Nothing when it is one. It is
// read as InputFile.h reads an input: nothing but a regular file, never waited on.
std::optional<std::string> patchFileFault(const std::string& path);

// Whether publishing writes files of this name: "last.txt", "zarbuto-YYYYMMDD.db",
// "update-YYYYMMDD-YYYYMMDD.zip".
bool isPublishingName(std::string_view name);

// The entries of an update folder that publishing does not make: anything beside "ios" in the
// folder, beside "last.txt", "u2" and the dated guides in "ios", and beside the dated archives in
// "ios/u2" (a folder among them is named, not looked into), as paths relative to the folder, in
// order. The scratch folders of runs (ScratchFolder.h: a folder with its lock file) are not named.
std::vector<std::string> filesNotPublished(const std::string& folder);

// The names of the archives in `folder` (an update folder's ios/u2) of patches that lead to
// `date`: "update-FROM-DATE.zip", in order.
std::vector<std::string> archivesLeadingTo(const std::string& folder, const std::string& date);

// The names beside the file at `path` that earlier versions of the tool may have left when a run
// was killed while it wrote that file: "<name>.tmp-<pid>-<n>" (and "-journal" or ".XXXXXX" after
// it), and scratch folders ".zarbuto-guide-run-XXXXXX" without a lock file. Nothing tells them
// from a publisher's files of such names, so the tool no longer removes them: it names them.
std::vector<std::string> earlierScratchBeside(const std::string& path);

}  // namespace guide
