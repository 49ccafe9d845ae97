// What zarbuto-guide --help prints.
#include "guide/ToolForms.h"

namespace guide {

namespace {

// A raw string literal: the quotes, backslashes and line breaks appear in the source exactly as
// they are printed. For example, the trailing backslash of the publish example stays a shell line
// continuation rather than becoming an escape. The text starts with no line break and ends with
// one. It is a fixed literal, so it changes only when it is edited here. The options, ranges,
// statuses and file names it states are not taken from the code that enforces them, so they must
// be kept in step with that code by hand.
constexpr std::string_view kUsage =
    R"(zarbuto-guide: makes guide database files, patch files, patch archives and update folders.

  zarbuto-guide build DESCRIPTION.json OUT [--key-file FILE | --plain]
      Builds the guide a JSON description gives (see resources/sample-guide.json); the
      description gives its version date (the extra "version_date", YYYYMMDD), or it is refused.
  zarbuto-guide synthetic N OUT [--seed S] [--picture-bytes B] [--version-date YYYYMMDD]
                                [--long-texts CHARACTERS] [--long-cuisines CHARACTERS]
                                [--long-text-spaces]
                                [--key-file FILE | --plain]
      Builds a guide of N invented places (N from 0 to 1000000; the same for the same seed S,
      from 0 to 18446744073709551615, default 1; pictures of B bytes, from 0 to 16777216,
      default 600, and N × B at most 1073741824, as the pictures are made in memory; version
      date 20170301 unless given). --long-texts makes the first place's name, address and
      descriptions, its municipality's name and its first cuisine's names that many characters
      long (from 0 to 10000000), each one word (with --long-text-spaces, words with spaces);
      --long-cuisines makes the names of every cuisine (so of every place) that long.
  zarbuto-guide patch FROM TO OUT [--statement SQL]... [--file FILE] [--keep-version-date]
                      [--from GUIDE] [--force] [--key-file FILE]
      Writes a patch from the guide of version date FROM to the one of TO: a plain SQLite file
      whose table `updates` holds one numbered row per statement (--statement in order, then
      every non-empty line of FILE; a line "NULL" is a NULL row). Unless --keep-version-date,
      a last row sets the guide's "version_date" to TO (the app takes a patch only when its
      result is of the TO date of its name). OUT is a folder or a file whose name ends in
      "FROM-TO.db" with these dates: apply, publish and the app read a patch's dates from its
      name, so another name is refused. The rows run first as the app runs them (its rules
      and bounds, its code): on the guide the patch starts from (--from), else on an empty
      guide of every table. A patch the app would refuse is not written: the statement is
      named with the app's reason and the status is 1; --force writes it anyway, with a
      warning (to see what phones do with it). A patch that could not be checked (a failure
      of this machine: a full temporary folder, too few open files) or that meets a file that
      does not read whole is never written, --force or not.
  zarbuto-guide apply GUIDE PATCH OUT [--key-file FILE | --plain]
      Applies a patch to a copy of a guide as the app does and writes the patched guide (the
      guide to publish beside the patch). The copy is patched where it is made, beside OUT.
  zarbuto-guide archive PATCH OUT [--password-file FILE]
      Packs a patch file (named "...FROM-TO.db", as `patch` writes it) into a zip archive
      protected with the patch archive password, holding it as its one entry
      "update-FROM-TO.db". OUT is a folder or the name the app asks for, "update-FROM-TO.zip"
      with the patch's dates (the app takes from an archive only the entry of its own name
      with ".db"), so another name is refused.
  zarbuto-guide publish GUIDE.db FOLDER --base-url URL [--patch PATCH.db]... [--from GUIDE]...
                        [--force] [--key-file FILE] [--password-file FILE]
      Lays out an update folder that any static web server can serve as it is, with URL the
      address at which FOLDER is served (http or https): FOLDER/ios/last.txt ("YYYYMMDD|" and
      the guide's address URL/ios/zarbuto-YYYYMMDD.db), the guide under that dated name in
      FOLDER/ios/, and each patch (made by `patch`, leading to the guide's date) as its
      password-protected archive FOLDER/ios/u2/update-FROM-TO.zip, the name the app asks for.
      Each file is made whole first; then each takes its place, last.txt last, so the site
      served before stays whole and served until the new one is complete. Every name is checked
      first (an immutable file, a mount point, a read-only folder stop the publish before any
      file has taken its place); when a file still cannot take its place, those that did are put
      back, and one that cannot be put back is named. A file new to the site takes what the
      folder's default ACL gives, else the mode, owner and ACL of its last.txt (a web server may
      run as another user); a publish that fails leaves no folder it made, and a signal while
      the files take their places puts back what moved. Each patch is checked first as `patch`
      checks it, then applied to a copy of each guide of its FROM date that phones may hold (the
      --from GUIDE of that date, and the site's own ios/zarbuto-FROM.db): the result must hold
      the published guide's data (every table, every row, value for value), or nothing is
      published, --force or not; a patch with neither guide to start from is refused unless
      --force. The guide itself is checked as the app checks a guide it downloaded: it must read
      whole (its key, every page of its tables and indexes, "PRAGMA quick_check") and pass the
      app's checks (version date, probe, tables of the shape the app reads: a table without
      rowid, or an identifier of a text type, is refused; no more than any guide may hold).
      Nothing is published when a check fails (status 1); --force publishes anyway, with a
      warning, what the app would refuse, but never a guide or patch that does not read whole,
      nor one that could not be checked: a failure of this machine (a full disk or temporary
      folder, too few open files) is said as such, never as the app's refusal. Two --patch of
      the same dates, or two --from guides of one date, are refused.
      One publish at a time writes into a folder: it locks FOLDER, FOLDER/ios and FOLDER/ios/u2
      while it runs, each the folder itself however it is reached (two sites whose ios links to
      one folder take it in turn; the locks go when the run ends, however it ends), and another
      one started meanwhile changes nothing and says that a run holds the folder (status 1).
      What FOLDER serves is read as phones read it, with the app's own reader of last.txt
      (blanks it trims, such as a no-break space, are trimmed here too); a last.txt that this
      run cannot read (another user's, a FIFO) or that the app would not read refuses the
      publish (status 1), --force or not: mend or remove it. Unless --force, publish refuses
      (status 1) a guide older than the one FOLDER serves (the date its last.txt gives), and
      another guide (other data) under the date it serves (the file its address names, whatever
      its name; an address outside FOLDER cannot be compared and is refused too) or under a date
      of which FOLDER holds a guide (ios/zarbuto-YYYYMMDD.db): phones that took the guide served
      would keep it while fresh downloads get the other, so a changed guide needs a new date.
      The same guide may be published again, and so may the same data built again (other bytes).
      A guide published over another of its date (with --force) takes with it the archives of
      that date that led to the other (ios/u2/update-FROM-DATE.zip, but those the run makes
      anew), and says "removed PATH": every archive a site serves leads to the guide it serves.
      URL must be an address the app reads (an upper-case scheme it reads, a port out of range
      it does not), without a query or fragment. For example:
        zarbuto-guide publish new/zarbuto-20170315.db site --base-url http://127.0.0.1:8000 \
            --patch update-20170301-20170315.db --from old/zarbuto-20170301.db
        python3 -m http.server 8000 --bind 127.0.0.1 --directory site
  zarbuto-guide --help
      Prints this text (so does --help or -h among a form's arguments: zarbuto-guide
      publish --help), with status 0, or 1 when the text cannot be written.

OUT may be a folder: the file then takes the name the app expects, "zarbuto-YYYYMMDD.db" for a
guide (its version date), "update-FROM-TO.db" for a patch and "update-FROM-TO.zip" for the
archive of a patch of those dates. Dates are days of the calendar, YYYYMMDD; a patch's FROM comes
before its TO, and the guide it starts from (apply's GUIDE, patch's --from) is the guide of its
FROM date. A patch to archive is a plain SQLite file with its table of statements `updates`.

Only regular files are read: an input (a guide, a description, a key, password or statement
file, a patch, a site's last.txt) that is a folder, a device, a FIFO, a socket, or a link to one
of those, is refused before a byte of it is read, and no input is ever waited on.

Only regular files are written. An output (OUT, or a file that publish writes) that is a
folder, a device, a FIFO, a socket, or a link to one of those or to nothing, is refused before
anything is written; so is an output that is one of the inputs (the same file). A symbolic link
to a regular file is written through: the file it leads to is replaced, and the link stays.
The folder of the file written is opened once and the file is replaced within it, exchanged
with what is there: when that is no longer a regular file (a device put there meanwhile), it is
put back and the output refused. A file replaced keeps its mode, owner and ACL (a warning says
when only root could give it its owner, and when it had other hard links, which still lead to
the former file); a new one gets what its folder's default ACL gives a file made with mode 0666
(as cp makes it), else the mode the umask leaves of 0666. publish leaves the other files of
FOLDER as they are and names them.

Every file is made whole in a scratch folder of the run beside it (".zarbuto-guide-run-XXXXXX",
with its lock file ".zarbuto-guide-run-XXXXXX.lock"), then put in place: a failure (a full disk,
a refused check) leaves the file it would replace as it was and nothing beside it. The guides
that checks run on (patch, publish) are made in a scratch folder of the system's temporary
folder (TMPDIR, "zarbuto-guide-run-XXXXXX"). Ctrl-C (SIGINT), SIGTERM and SIGHUP remove the
run's scratch folders before it ends; one the run inherited as ignored (nohup's SIGHUP, SIGINT
of a job started with &) stays ignored. What a kill (SIGKILL) leaves, the next run removes and
says so ("removed PATH: ..."): every run removes it from the temporary folder, and a run that
writes into a folder removes it from that folder; what another user's run left, it names in a
warning and leaves to that user (or root). The tool removes nothing else: a scratch
folder is its own only with its lock file, which holds the tool's line and is locked while its
run lives (from the first instant), so a live run's folders and a publisher's files are never
removed. Files that earlier versions of the tool left ("NAME.tmp-PID-N") are named, not removed.

A file that cannot be written is named as it was given, with the system's reason ("cannot write
site/ios/last.txt: No space left on device", "cannot write nosuch/: No such file or directory");
a file-size limit (ulimit -f) and a name longer than the file system takes are such failures.
The exit status is 0 when every file was written; 1 when the form was refused (an input, a
check, an output) or a file could not be written, and then nothing is written or replaced (a
file that could not be put back is named); 2 when the arguments make no form (an unknown form or
option, a missing value, an option that takes one value given twice, options that exclude each
other such as --key-file and --plain, a wrong number of arguments, a number out of its range, a
FROM, TO or --version-date that is not a date, a --base-url that the app would not read as an
http or https address).

Guides are keyed (and read, by apply, publish and --from) with the guide key: the deployment
setting GuideKey (environment variable ZARBUTO_GUIDE_KEY, or Deployment.plist of the bundle
named by ZARBUTO_BUNDLE), or the first line of --key-file (an empty one is refused); --plain
writes (or reads) an unencrypted file. Archives use the deployment setting
PatchArchivePassword (ZARBUTO_PATCH_ARCHIVE_PASSWORD) or the first line of --password-file.
Secrets are never printed.
)";

}  // namespace

// Hands out a view of the literal instead of a copy, so nothing is allocated. Because kUsage has
// static storage, the view stays valid for the whole run and callers may keep it.
std::string_view toolUsage() {
  return kUsage;
}

}  // namespace guide
