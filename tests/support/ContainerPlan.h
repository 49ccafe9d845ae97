// The plan of a container drawn from a seed: what a phone's data container may hold before a
// launch of the app, at each name the app keeps, to find what the next round would otherwise find
// on a person's phone (ContainerFill.h lays a plan out; tests/e2e/ContainerStates_test.cpp walks
// a person through each).
//
// At each name a seed draws a whole file, a truncated one (at a page or inside one), one of
// another guide or date, a foreign file, an empty or a sparse one, or nothing:
// - guides in Documents under the served date's name (zarbuto-20170315.db), an older one
//   (zarbuto-20170301.db), a newer one (zarbuto-20170320.db), and one copied in under a name of
//   the person's ("Mi guía.zbq");
// - a download under way: the background session's list of tasks (whole, cut or foreign) with a
//   running task's part file or a finished task's downloaded file;
// - the side index (Library/Caches/fts.db: built for the guide, for another guide, with a plain
//   table in place of its search table, cut, foreign, empty) and its part files (a journal, the
//   index prepared for a next guide, a build's part file);
// - the settings (Library/Preferences/com.zarbuto.guide.plist) in the binary or the XML form, of
//   notes, lists of places and choices: with shared values (30 notes over two texts of 1.5 MB, as
//   standard binary writers share them), near the notes' bound, with an escape of the earlier
//   versions' XML, cut, foreign or empty; and a set-aside settings file of an earlier version;
// - a pending patch in Application Support (whole, cut or foreign), named by the settings;
// - a person's picture in Documents.
// And the site the update server serves (none, the guide of 20170315 whole, or whole with the
// patch from 20170301), and which way the walkthrough takes (download or copy-in).
// Thread contract: values and pure functions; any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "support/HostileSite.h"

namespace container_fill {

inline constexpr const char* kServedDate = "20170315";
inline constexpr const char* kOlderDate = "20170301";
inline constexpr const char* kNewerDate = "20170320";
inline constexpr const char* kSessionIdentifier = "com.zarbuto.Zarbuto.download_db";
inline constexpr const char* kSettingsName = "com.zarbuto.guide.plist";

// What lies at a name.
enum class Kind {
  nothing,
  whole,
  cutAtPage,
  cutInPage,
  otherKey,
  otherDate,
  foreign,
  empty,
  sparse
};
enum class Site { none, whole, patch };
enum class Transfer { none, running, completed, listCut, listForeign };
enum class Index { nothing, whole, otherGuide, plainTable, cut, foreign, empty };
enum class Settings { nothing, binary, xml, xmlEscape, shared, nearBound, cut, foreign, empty };
enum class Patch { none, whole, cut, foreign };

// The guides' slots in Documents.
enum Slot { served = 0, older = 1, newer = 2, copied = 3 };
inline const std::array<const char*, 4> kSlotNames = {"zarbuto-20170315.db", "zarbuto-20170301.db",
                                                      "zarbuto-20170320.db", "Mi guía.zbq"};
inline const std::array<const char*, 3> kDates = {kOlderDate, kServedDate, kNewerDate};

inline const char* name(Kind k) {
  constexpr const char* names[] = {"nothing",           "whole",       "cut at a page",
                                   "cut inside a page", "another key", "another date",
                                   "foreign",           "empty",       "sparse"};
  return names[static_cast<int>(k)];
}
inline const char* name(Settings s) {
  constexpr const char* names[] = {
      "nothing", "binary",  "XML",  "XML with an escape", "shared values", "near the notes' bound",
      "cut",     "foreign", "empty"};
  return names[static_cast<int>(s)];
}

struct Plan {
  uint64_t seed = 0;
  Site site = Site::none;
  std::array<Kind, 4> guides{};
  std::array<std::string, 4> dates;  // the version date of the guide each slot holds
  Transfer transfer = Transfer::none;
  Kind transferFile = Kind::nothing;  // the running task's part or the finished task's file
  Index index = Index::nothing;
  bool indexJournal = false, preparedIndex = false, indexPart = false;
  Settings settings = Settings::nothing;
  bool setAside = false;  // a set-aside settings file an earlier version left
  int notes = 0;          // the plain notes of the settings
  uint64_t escape = 0;    // which escape: 1F642, 9, D800, 110000
  Patch patch = Patch::none;
  bool picture = false;
  bool copyIn = false;  // the walkthrough's way (always copy-in without a site)

  // Whether the settings file reads whole (a set-aside one apart).
  bool settingsReadable() const {
    return settings == Settings::binary || settings == Settings::xml ||
           settings == Settings::xmlEscape || settings == Settings::shared ||
           settings == Settings::nearBound;
  }
  // A guide of a slot that opens and passes the checks: its version date, else "".
  std::string soundDate(int slot) const {
    return guides[slot] == Kind::whole || guides[slot] == Kind::otherDate ? dates[slot] : "";
  }
  // The newest sound guide of Documents ("" for none): the guide a launch opens.
  std::string newestSound() const {
    std::string newest;
    for (int slot = 0; slot < 4; ++slot) newest = std::max(newest, soundDate(slot));
    return newest;
  }
  // The guide the person ends on: the newest sound one, or the served one when a site serves it,
  // a finished transfer brings it, a pending patch leads to it, or the walkthrough copies it in.
  std::string finalDate() const {
    const std::string newest = newestSound();
    const bool patched = patch == Patch::whole && settingsReadable() && newest == kOlderDate;
    const bool delivered = transfer == Transfer::completed && transferFile == Kind::whole;
    if (site != Site::none || newest.empty() || patched || delivered)
      return std::max(newest, std::string(kServedDate));
    return newest;
  }

  std::string describe() const {
    constexpr const char* sites[] = {"no site", "the guide whole", "the guide and its patch"};
    std::string out = std::string("site: ") + sites[static_cast<int>(site)] + "; Documents:";
    for (int slot = 0; slot < 4; ++slot) {
      if (guides[slot] == Kind::nothing) continue;
      out += std::string(" ") + kSlotNames[slot] + " " + name(guides[slot]);
      if (guides[slot] == Kind::whole || guides[slot] == Kind::otherDate ||
          guides[slot] == Kind::otherKey)
        out += " (" + dates[slot] + ")";
      out += ",";
    }
    if (picture) out += " a picture,";
    if (out.back() == ',') out.pop_back();
    constexpr const char* transfers[] = {"none", "running", "finished", "list cut", "list foreign"};
    out += std::string("; transfer: ") + transfers[static_cast<int>(transfer)];
    if (transfer == Transfer::running || transfer == Transfer::completed)
      out += std::string(" (") + name(transferFile) + ")";
    constexpr const char* indexes[] = {"nothing", "whole", "of another guide", "plain table", "cut",
                                       "foreign", "empty"};
    out += std::string("; index: ") + indexes[static_cast<int>(index)];
    if (indexJournal) out += ", journal";
    if (preparedIndex) out += ", prepared";
    if (indexPart) out += ", part";
    out += std::string("; settings: ") + name(settings);
    if (settings == Settings::xmlEscape) {
      constexpr const char* escapes[] = {"1F642", "9", "D800", "110000"};
      out += std::string(" <chars>") + escapes[escape] + "</chars>";
    }
    if (setAside) out += ", set aside by an earlier version";
    constexpr const char* patches[] = {"none", "whole", "cut", "foreign"};
    out += std::string("; patch: ") + patches[static_cast<int>(patch)];
    if (newestSound().empty()) out += copyIn || site == Site::none ? "; copy-in" : "; download";
    return out;
  }
};

inline Plan draw(uint64_t seed) {
  // The seed mixed first: consecutive seeds then draw apart (not the same numbers shifted).
  hostile_site::Draw d(hostile_site::Draw(seed).next());
  Plan plan;
  plan.seed = seed;
  plan.site = static_cast<Site>(d.below(4) == 0 ? 0 : 1 + d.below(2));
  for (int slot = 0; slot < 4; ++slot) {
    // Half the slots hold nothing.
    plan.guides[slot] = d.below(2) == 0 ? Kind::nothing : static_cast<Kind>(1 + d.below(8));
    const std::string own = slot == copied ? kDates[d.below(3)] : kSlotNames[slot] + 8;
    plan.dates[slot] = own.substr(0, 8);
    if (plan.guides[slot] == Kind::otherDate) {
      std::string other = plan.dates[slot];
      while (other == plan.dates[slot]) other = kDates[d.below(3)];
      plan.dates[slot] = other;
    }
  }
  plan.transfer = static_cast<Transfer>(d.below(3) == 0 ? 1 + d.below(4) : 0);
  if (plan.transfer == Transfer::running || plan.transfer == Transfer::completed) {
    constexpr Kind files[] = {Kind::whole, Kind::cutAtPage, Kind::foreign, Kind::empty};
    plan.transferFile = files[d.below(4)];
  }
  plan.index = static_cast<Index>(d.below(7));
  plan.indexJournal = d.below(4) == 0;
  plan.preparedIndex = d.below(4) == 0;
  plan.indexPart = d.below(4) == 0;
  plan.settings = static_cast<Settings>(d.below(9));
  plan.setAside = !plan.settingsReadable() && d.below(3) == 0;
  plan.notes = static_cast<int>(1 + d.below(5));
  plan.escape = d.below(4);
  plan.patch = static_cast<Patch>(d.below(3) == 0 ? 1 + d.below(3) : 0);
  plan.picture = d.below(4) == 0;
  plan.copyIn = d.below(2) == 0;
  return plan;
}

}  // namespace container_fill
