// Lays a container's plan (ContainerPlan.h) out in a data container, and measures a launch of
// the app on it.
//
// The settings are written by Python's plistlib, a standard writer that no one here wrote
// (seedTool); what a readable settings file held is what a run must keep, and the same Python
// compares the settings after the run with it.
// Header-only: it needs the platform's services, which only the programs that use it link.
// Thread contract: free functions; any thread, except fill(), which sets the process's container
// home while it writes (the test's thread, while nothing else uses the container).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Container.h"
#include "platform/services/BackgroundTransferStore.h"
#include "support/ContainerPlan.h"
#include "support/HostileSite.h"
#include "support/ProgramCost.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace container_fill {

// The files a fill takes its content from: whole guides of each date, the same under another
// key, the side index built for each, and the patch from 20170301 to 20170315.
struct Sources {
  std::string guide(const std::string& date) const { return folder + "/guide-" + date + ".db"; }
  std::string otherKeyGuide(const std::string& date) const {
    return folder + "/other-key-" + date + ".db";
  }
  std::string index(const std::string& date) const { return folder + "/fts-" + date + ".db"; }
  std::string patch() const { return folder + "/update-20170301-20170315.db"; }
  std::string folder;
};

// The Python side of a seed, one process for each use (Python's plistlib and sqlite3, standard
// code that no one here wrote):
// - `fill JOB.json`: writes each settings file of the job's "writes" ([FORM, IN.json, OUT,
//   ESCAPE]: the dictionary of the JSON file in the binary or the XML form; with an escape, the
//   text "ESCAPE-HERE" of the XML becomes the earlier versions' escape of that code point), and
//   makes the search table of the side index "plain" (when named) a plain table of the same name.
// - `measure OUT EXPECTED.json PLIST PROGRAM ARGS...`: first compares the settings file PLIST with
//   what it must keep (one line "settings: lost KEY", "settings: changed KEY" for each key of the
//   JSON file it lacks or holds otherwise, "settings: unreadable" for a file that does not read),
//   then runs the program with its output into OUT and says, once it has ended, its status, what
//   it read (its "rchar": files, pipes and sockets) and the most memory it held (its peak resident
//   set): "measured STATUS READ KB". A program started from a large process counts that one's
//   memory as its own peak (the kernel keeps the peak of the memory a process had before it ran
//   the program), so the program starts before this process reads anything: the settings file
//   is copied aside first and compared once the program has ended.
inline std::string seedTool() {
  return std::string(program_cost::kMeasuredRunPython) + R"(
import json, os, plistlib, shutil, sqlite3, subprocess, sys
def load(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f)
if sys.argv[1] == 'fill':
    job = load(sys.argv[2])
    for form, source, out, escape in job['writes']:
        values = load(source)
        if form == 'binary':
            with open(out, 'wb') as f:
                plistlib.dump(values, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
        else:
            text = plistlib.dumps(values, fmt=plistlib.FMT_XML).decode('utf-8')
            if escape:
                text = text.replace('ESCAPE-HERE', '<chars>' + escape + '</chars>')
            with open(out, 'w', encoding='utf-8') as f:
                f.write(text)
    if job.get('plain'):
        db = sqlite3.connect(job['plain'])
        names = [r[0] for r in db.execute(
            "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE 'CREATE VIRTUAL TABLE%'")]
        for name in names:
            db.execute('DROP TABLE "%s"' % name)
            db.execute('CREATE TABLE "%s"(a, b, c)' % name)
        db.commit()
        db.close()
else:
    # The settings file as the launch finds it, compared once the launch has ended: the program
    # is started while this process is small (what it held would count as the program's peak).
    out, plist = sys.argv[2], sys.argv[4]
    before = out + '.settings'
    if os.path.exists(plist):
        shutil.copyfile(plist, before)
    print('measured', *measured_run(out, sys.argv[5:]))
    expected = load(sys.argv[3])
    try:
        with open(before, 'rb') as f:
            held = plistlib.load(f)
    except Exception:
        held = None
    if os.path.exists(before):
        os.remove(before)
    if not isinstance(held, dict):
        print('settings: unreadable')
        held = {}
    for key, value in expected.items():
        if key not in held:
            print('settings: lost ' + key)
        elif held[key] != value:
            print('settings: changed ' + key)
)";
}

// Runs the seed tool; its output.
inline test::ProgramResult runSeedTool(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  test::ProgramRun run;
  run.path = "/usr/bin/env";
  run.args = {"python3", "-c", seedTool()};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.environment = environment;
  run.timeLimitSeconds = 900;
  return test::runProgram(run);
}

// A launch measured: its status, bytes read and peak memory, the screen it came up on, and what
// the settings check before it found (lines; none when nothing was checked or lost).
struct Measured {
  int status = -1;
  uint64_t bytesRead = 0;
  uint64_t peakBytes = 0;
  std::string screen;  // the launch screen
  std::string out;     // all the program printed
  std::vector<std::string> settings;
  std::string err;  // what the program and Python said on the error stream
};

// A launch of `program` on the container at `home` as `script` drives it, measured, after the
// settings file there is compared with `expected` (a JSON file; "" compares nothing).
inline Measured measure(const std::string& program, const std::string& home,
                        const std::string& script, const std::string& expected,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
  const std::string scriptPath = home + "/../measure.txt";
  const std::string printed = home + "/../measure-out.txt";
  const std::string none = home + "/../nothing.json";
  std::ofstream(scriptPath, std::ios::trunc) << script;
  if (expected.empty()) std::ofstream(none, std::ios::trunc) << "{}";
  const test::ProgramResult result =
      runSeedTool({"measure", printed, expected.empty() ? none : expected,
                   home + "/Library/Preferences/" + kSettingsName, program, "--home", home,
                   "--script", scriptPath, "--work-limit", "600"},
                  environment);
  Measured measured;
  measured.err = result.err;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("settings: ")) measured.settings.push_back(line.substr(10));
    if (line.starts_with("measured ")) {
      uint64_t kilobytes = 0;
      std::istringstream(line.substr(9)) >> measured.status >> measured.bytesRead >> kilobytes;
      measured.peakBytes = kilobytes * 1024;
    }
  }
  measured.out = test::fileContents(printed);
  measured.screen = measured.out.substr(0, measured.out.find("\n\n> "));
  std::filesystem::remove(scriptPath);
  std::filesystem::remove(printed);
  return measured;
}

// The settings a plan's file holds, as JSON: notes on places 1, 2, 3, 5 and 6 (texts of several
// scripts; the walk writes its own on place 4), the three lists of places, the language and two
// choices; the shared and near-bound forms hold their long notes too. Without `forFile`, what a
// run must keep of them: all but the note with the XML escape.
inline std::string settingsJson(const Plan& plan, bool forFile) {
  auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  std::string json = "{";
  const std::vector<std::string> texts = {"Mesa junto a la ventana", "Pedir el flan 🍮",
                                          "Cerrado los lunes — llamar antes", "ÁÉÍÓÚ ñ ü « » €",
                                          "二楼的窗边"};
  constexpr int kPlaces[] = {1, 2, 3, 5, 6};
  for (int i = 0; i < plan.notes; ++i)
    json += "\"notes_" + std::to_string(kPlaces[i]) + "\": " + quoted(texts[i]) + ", ";
  json += "\"favoritos\": [1, 2, 5], \"visitados\": [3], \"porVisitar\": [6, 7], ";
  json += "\"subscription-provinces\": [1, 3], \"LCLCurrentLanguageKey\": \"en\", ";
  json += "\"Province\": 1, \"show-closed-places\": false";
  if (plan.settings == Settings::xmlEscape && forFile)
    json += ", \"notes_9\": \"antes ESCAPE-HERE después\"";
  if (plan.settings == Settings::shared) {
    // 30 notes over two texts of 1.5 MB: the binary writer stores each text once.
    const std::string a(1'500'000, 'a');
    const std::string b(1'500'000, 'b');
    for (int i = 0; i < 30; ++i)
      json += ", \"notes_" + std::to_string(100 + i) + "\": \"" + (i % 2 == 0 ? a : b) + "\"";
  }
  if (plan.settings == Settings::nearBound) {
    // Eleven notes of a million characters each, under the notes' 12 MB.
    for (int i = 0; i < 11; ++i)
      json += ", \"notes_" + std::to_string(200 + i) + "\": \"" +
              std::string(1'000'000, static_cast<char>('c' + i)) + "\"";
  }
  return json + "}";
}

// `size` bytes drawn from the seed (no valid file of any kind).
inline std::string foreignBytes(hostile_site::Draw& d, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(d.below(256));
  return bytes;
}

// Writes `kind` of the whole file `whole` at `path`: its first pages, most of a page, another
// file, foreign bytes, nothing, or zeros of its size. `other` is the file of another guide or
// date (for otherKey and otherDate).
inline void writeKind(Kind kind, const std::string& whole, const std::string& other,
                      const std::string& path, hostile_site::Draw& d) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  const std::string bytes = test::fileContents(whole);
  const size_t pages = bytes.size() / 1024;
  switch (kind) {
    case Kind::nothing:
      return;
    case Kind::whole:
      fs::copy_file(whole, path, fs::copy_options::overwrite_existing);
      return;
    case Kind::otherKey:
    case Kind::otherDate:
      fs::copy_file(other, path, fs::copy_options::overwrite_existing);
      return;
    case Kind::cutAtPage:
      std::ofstream(path, std::ios::binary) << bytes.substr(0, 1024 * (1 + d.below(pages - 1)));
      return;
    case Kind::cutInPage:
      std::ofstream(path, std::ios::binary) << bytes.substr(0, 1 + d.below(bytes.size() - 1));
      return;
    case Kind::foreign:
      std::ofstream(path, std::ios::binary) << foreignBytes(d, 1 + d.below(64 * 1024));
      return;
    case Kind::empty:
      std::ofstream(path, std::ios::binary).close();
      return;
    case Kind::sparse:
      std::ofstream(path, std::ios::binary).close();
      fs::resize_file(path, bytes.size());
      return;
  }
}

// Fills the container at `home` as the plan says; `expectedJson` receives the path of the JSON
// file of the settings the run must keep ("" when none: no readable settings file). The site's
// address names the transfer's. Returns "" or why the fill failed.
inline std::string fill(const Plan& plan, const Sources& sources, const std::string& home,
                        const std::string& siteUrl, const std::string& scratch,
                        std::string* expectedJson) {
  namespace fs = std::filesystem;
  hostile_site::Draw d(plan.seed ^ 0x5eed);
  const std::string documents = home + "/Documents";
  const std::string library = home + "/Library";
  fs::create_directories(documents);
  for (int slot = 0; slot < 4; ++slot) {
    const std::string& date = plan.dates[slot];
    writeKind(
        plan.guides[slot], sources.guide(date),
        plan.guides[slot] == Kind::otherKey ? sources.otherKeyGuide(date) : sources.guide(date),
        documents + "/" + kSlotNames[slot], d);
  }
  if (plan.picture) {
    // A PNG header and a few bytes: a person's picture, under a name the app does not take.
    std::ofstream(documents + "/IMG_0001.PNG", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) << foreignBytes(d, 2048);
  }
  // The download under way, as the platform's store keeps it.
  if (plan.transfer != Transfer::none) {
    const std::string before = platform::containerHome();
    platform::setContainerHome(home);
    {
      platform::BackgroundTransferStore store(kSessionIdentifier);
      platform::BackgroundTransferStore::Record record;
      record.identifier = store.takeIdentifier();
      record.url = siteUrl + "/ios/zarbuto-" + kServedDate + ".db";
      record.description = "DownloadingDB";
      record.state = plan.transfer == Transfer::completed
                         ? platform::BackgroundTransferStore::State::completed
                         : platform::BackgroundTransferStore::State::running;
      if (plan.transfer == Transfer::completed) {
        platform::NSHTTPURLResponse response;
        response.URL = record.url;
        response.statusCode = 200;
        record.response = response;
      }
      store.put(record);
      const std::string file = plan.transfer == Transfer::completed
                                   ? store.downloadedPath(record.identifier)
                                   : store.partialPath(record.identifier);
      writeKind(plan.transferFile == Kind::nothing ? Kind::cutAtPage : plan.transferFile,
                sources.guide(kServedDate), sources.guide(kOlderDate), file, d);
    }
    platform::setContainerHome(before);
    const std::string tasks = library + "/URLSessions/" + kSessionIdentifier + "/tasks.plist";
    if (plan.transfer == Transfer::listCut) {
      const std::string bytes = test::fileContents(tasks);
      std::ofstream(tasks, std::ios::binary | std::ios::trunc)
          << bytes.substr(0, d.below(bytes.size()));
    } else if (plan.transfer == Transfer::listForeign) {
      std::ofstream(tasks, std::ios::binary | std::ios::trunc)
          << foreignBytes(d, 1 + d.below(4096));
    }
  }
  // The side index and its part files.
  const std::string caches = library + "/Caches";
  fs::create_directories(caches);
  const std::string inUse = plan.newestSound().empty() ? kServedDate : plan.newestSound();
  const std::string another = inUse == kOlderDate ? kServedDate : kOlderDate;
  switch (plan.index) {
    case Index::nothing:
      break;
    case Index::whole:
      fs::copy_file(sources.index(inUse), caches + "/fts.db");
      break;
    case Index::otherGuide:
      fs::copy_file(sources.index(another), caches + "/fts.db");
      break;
    case Index::plainTable:
      // The guide's own index, its search table made a plain table of the same name (below).
      fs::copy_file(sources.index(inUse), caches + "/fts.db");
      break;
    case Index::cut:
      writeKind(Kind::cutAtPage, sources.index(inUse), "", caches + "/fts.db", d);
      break;
    case Index::foreign:
      writeKind(Kind::foreign, sources.index(inUse), "", caches + "/fts.db", d);
      break;
    case Index::empty:
      writeKind(Kind::empty, sources.index(inUse), "", caches + "/fts.db", d);
      break;
  }
  if (plan.indexJournal)
    std::ofstream(caches + "/fts.db-journal", std::ios::binary) << foreignBytes(d, 512);
  if (plan.preparedIndex) fs::copy_file(sources.index(another), caches + "/fts-next.db");
  if (plan.indexPart)
    std::ofstream(caches + "/fts.db.part", std::ios::binary) << foreignBytes(d, 4096);
  // The pending patch.
  const std::string support = library + "/Application Support";
  const std::string patchPath = support + "/update-20170301-20170315.db";
  if (plan.patch != Patch::none) {
    fs::create_directories(support);
    writeKind(plan.patch == Patch::whole ? Kind::whole
              : plan.patch == Patch::cut ? Kind::cutAtPage
                                         : Kind::foreign,
              sources.patch(), "", patchPath, d);
  }
  // The settings, by Python's plistlib.
  const std::string preferences = library + "/Preferences";
  fs::create_directories(preferences);
  const std::string settings = preferences + "/" + kSettingsName;
  std::string json = settingsJson(plan, true);
  if (plan.patch != Patch::none)
    json = json.substr(0, json.size() - 1) + ", \"patch-available\": \"" + patchPath + "\"}";
  const std::string jsonPath = scratch + "/settings.json";
  std::ofstream(jsonPath, std::ios::binary | std::ios::trunc) << json;
  const std::string keptPath = scratch + "/kept.json";
  std::ofstream(keptPath, std::ios::binary | std::ios::trunc) << settingsJson(plan, false);
  *expectedJson = "";
  // One run of Python writes every settings file and makes the plain table.
  std::string writes;
  auto write = [&](const std::string& form, const std::string& out) {
    constexpr const char* escapes[] = {"1F642", "9", "D800", "110000"};
    const std::string escape = plan.settings == Settings::xmlEscape ? escapes[plan.escape] : "";
    writes += std::string(writes.empty() ? "" : ", ") + "[\"" + form + "\", \"" + jsonPath +
              "\", \"" + out + "\", \"" + escape + "\"]";
  };
  switch (plan.settings) {
    case Settings::binary:
    case Settings::shared:
    case Settings::nearBound:
    case Settings::cut:
      write("binary", settings);
      break;
    case Settings::xml:
    case Settings::xmlEscape:
      write("xml", settings);
      break;
    default:
      break;
  }
  // What an earlier version set aside of a file it could not read: the same settings.
  if (plan.setAside) write("binary", settings + ".corrupt-20161224");
  const std::string job = scratch + "/job.json";
  std::ofstream(job, std::ios::binary | std::ios::trunc)
      << "{\"writes\": [" << writes << "], \"plain\": \""
      << (plan.index == Index::plainTable ? caches + "/fts.db" : "") << "\"}";
  const test::ProgramResult filled = runSeedTool({"fill", job});
  if (filled.exitCode != 0) return "Python did not fill the container: " + filled.err;
  switch (plan.settings) {
    case Settings::cut: {
      const std::string bytes = test::fileContents(settings);
      std::ofstream(settings, std::ios::binary | std::ios::trunc)
          << bytes.substr(0, d.below(bytes.size()));
      break;
    }
    case Settings::foreign:
      std::ofstream(settings, std::ios::binary) << foreignBytes(d, 1 + d.below(4096));
      break;
    case Settings::empty:
      std::ofstream(settings, std::ios::binary).close();
      break;
    default:
      break;
  }
  if (plan.settingsReadable() || plan.setAside) *expectedJson = keptPath;
  return "";
}

}  // namespace container_fill
