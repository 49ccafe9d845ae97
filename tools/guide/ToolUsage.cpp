// What zarbuto-guide --help prints.
#include "guide/ToolForms.h"

namespace guide {

namespace {

constexpr std::string_view kUsage =
    R"(zarbuto-guide: makes guide database files, patch files, patch archives and update folders.

  zarbuto-guide build DESCRIPTION.json OUT [--key-file FILE | --plain]
      Builds the guide a JSON description gives (see resources/sample-guide.json).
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
      warning (to see what phones do with it).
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
      served before stays whole and served until the new one is complete. Each patch is
      checked first as `patch` checks it; given the guide it starts from (a --from GUIDE of its
      FROM date), it is applied to a copy of that guide and must lead to the published guide:
      the same version date, the same tables and columns. The guide is checked as the app
      checks one it downloads (its probe, and the shape of every table the app reads: a table
      without rowid, or an identifier of a text type, is refused). Nothing is published when a
      check fails (status 1); --force publishes anyway, with a warning.
      One publish at a time lays out a FOLDER: it locks the folder while it runs (the lock
      goes when the run ends, however it ends), and another one started meanwhile changes
      nothing and says that a run holds the folder (status 1). Unless --force, publish refuses
      (status 1) a guide older than the one FOLDER serves (the date its last.txt gives), and
      another guide under the date it serves: phones that took the guide served would keep it
      while fresh downloads get the other, so a changed guide needs a new date. The same guide
      may be published again. For example:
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

Only regular files are written. An output (OUT, or a file that publish writes) that is a
folder, a device, a FIFO, a socket, or a link to one of those or to nothing, is refused before
anything is written; so is an output that is one of the inputs (the same file). A symbolic link
to a regular file is written through: the file it leads to is replaced, and the link stays.
publish leaves the other files of FOLDER as they are and names them.

Every file is made whole in a scratch folder of the run beside it (".zarbuto-guide-run-XXXXXX"),
then renamed into place: a failure (a full disk, a refused check) leaves the file it would
replace as it was and nothing beside it. The guides that checks run on (patch, publish) are
made in a scratch folder of the system's temporary folder (TMPDIR, "zarbuto-guide-run-XXXXXX").
Ctrl-C (SIGINT), SIGTERM and SIGHUP remove the run's scratch folders before it ends. What a kill
(SIGKILL) leaves, the next run removes: every run removes it from the temporary folder, and a
run that writes into a folder removes it from that folder. A scratch folder is locked while its
run lives: a live run's scratch folders are never removed.

A file that cannot be written is named as it was given, with the system's reason ("cannot write
site/ios/last.txt: No space left on device"); a file-size limit (ulimit -f) is such a failure.
The exit status is 0 when every file was written; 1 when the form was refused (an input, a
check, an output) or a file could not be written, and then nothing is written or replaced; 2
when the arguments make no form (an unknown form or option, a missing value, a wrong number of
arguments, a number out of its range, a FROM, TO or --version-date that is not a date, a
--base-url that is no http or https address).

Guides are keyed (and read, by apply, publish and --from) with the guide key: the deployment
setting GuideKey (environment variable ZARBUTO_GUIDE_KEY, or Deployment.plist of the bundle
named by ZARBUTO_BUNDLE), or the first line of --key-file (an empty one is refused); --plain
writes (or reads) an unencrypted file. Archives use the deployment setting
PatchArchivePassword (ZARBUTO_PATCH_ARCHIVE_PASSWORD) or the first line of --password-file.
Secrets are never printed.
)";

}  // namespace

std::string_view toolUsage() {
  return kUsage;
}

}  // namespace guide
