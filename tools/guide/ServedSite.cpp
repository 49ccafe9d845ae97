// What a site serves, read as phones read it, beside a guide to publish into it.
#include "guide/ServedSite.h"

#include <filesystem>

#include "database/DateFormatters.h"
#include "database/UpdateInfo.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideData.h"
#include "guide/InputFile.h"
#include "platform/foundation/NSURL.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

// The file of the site's ios folder that a served address names by its last path segment
// ("http://host/ios/zarbuto-20170401.db" → FOLDER/ios/zarbuto-20170401.db); nothing when that
// segment is no plain file name.
std::optional<fs::path> servedFile(const fs::path& ios, const platform::NSURL& address) {
  const std::string path = address.path();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return ios / name;
}

// How a site has a guide of a date, said of another guide ("serves another guide under
// 20170401") and of one that cannot be read ("serves under 20170401 a guide").
struct Held {
  std::string other;
  std::string unread;
};

// Why the guide file at `held` in a site is another guide than the one at `guidePath`, or why
// they cannot be compared; nothing when it is the same guide or there is none.
std::optional<std::string> otherGuide(const std::string& guidePath, const fs::path& held,
                                      const std::string& folder, const Held& how,
                                      const std::optional<std::string>& key) {
  const InputFile there(held.string(), "guide");
  if (there.missing()) return std::nullopt;
  const InputFile guide(guidePath, "guide");
  std::string why = !there.ok() ? there.fault() : guide.fault();
  bool other = false;  // known to be another guide
  if (there.ok() && guide.ok()) {
    std::string reason;
    const std::optional<bool> sameBytes = sameContents(there, guide, reason);
    if (sameBytes.has_value() && *sameBytes) return std::nullopt;
    why = reason;
    if (sameBytes.has_value()) {
      // Other bytes may hold the same data: the same guide built again.
      const DataComparison data = compareGuideFiles(held.string(), guidePath, key);
      if (data.same()) return std::nullopt;
      other = data.kind == DataComparison::Kind::different;
      why = data.difference;
    }
  }
  const std::string keep =
      ": phones that took it would keep it, so a changed guide needs a new date";
  if (other) {
    return "the site " + folder + " " + how.other + " (" + held.string() + " is not " + guidePath +
           ")" + keep;
  }
  return "the site " + folder + " " + how.unread + " that cannot be compared with " + guidePath +
         " (" + why + ")" + keep;
}

}  // namespace

ServedSite checkServedSite(const std::string& guidePath, const std::string& date,
                           const std::string& folder, const std::optional<std::string>& key) {
  ServedSite site;
  const fs::path ios = fs::path(folder) / "ios";
  const fs::path own = ios / guideFileName(date);
  const InputFile last((ios / "last.txt").string(), "update-info file");
  std::optional<UpdateInfo> served;
  if (!last.ok() && !last.missing()) {
    site.unreadable = last.fault();
  } else if (last.ok()) {
    // As much as the app reads of it, and a byte more to know a longer file.
    std::string reason;
    const std::optional<std::string> text = last.read(0, kMaxUpdateInfoLength + 1, reason);
    std::string message;
    if (!text) {
      site.unreadable = "cannot read the update-info file " + last.path() + ": " + reason;
    } else if (text->size() > kMaxUpdateInfoLength) {
      site.unreadable = "the update-info file " + last.path() + " is longer than the " +
                        std::to_string(kMaxUpdateInfoLength) + " bytes the app reads";
    } else if (served = readUpdateInfo(*text, message); !served) {
      site.unreadable =
          "the update-info file " + last.path() + " does not read as the app reads it (" +
          (message.empty() ? "its date is not a day written YYYYMMDD" : message) + ")";
    }
  }
  if (site.unreadable) return site;
  if (served) {
    const std::string servedDate = dateFormatterA().stringFromDate(served->versionDate);
    if (servedDate > date) {
      site.fault = "the site " + folder + " serves the guide of " + servedDate + ", and " +
                   guidePath + " is the guide of " + date + ", an older one";
      return site;
    }
    // Under the date it serves, the guide its address names, whatever its name, must be the one
    // published, and so must a guide of that date the site holds under another name.
    if (servedDate == date) {
      const std::optional<fs::path> named = servedFile(ios, served->url);
      if (!named || InputFile(named->string(), "guide").missing()) {
        site.fault = "the site " + folder + " serves the guide of " + date + " from " +
                     served->url.absoluteString() + ", which " + ios.string() +
                     " does not hold: it cannot be compared with " + guidePath +
                     ", and phones that took it would keep it, so a changed guide needs a new "
                     "date";
        return site;
      }
      site.fault = otherGuide(
          guidePath, *named, folder,
          {"serves another guide under " + date, "serves under " + date + " a guide"}, key);
      if (site.fault) return site;
    }
  }
  // A guide the site holds under this date may have been served, whatever last.txt says now.
  // (The file last.txt names, when it is that one, is the same guide already.)
  if (!served || !(dateFormatterA().stringFromDate(served->versionDate) == date &&
                   servedFile(ios, served->url) == own)) {
    site.fault = otherGuide(guidePath, own, folder,
                            {"holds another guide of " + date, "holds a guide of " + date}, key);
  }
  // The archives that lead to the date led to the guide the site holds under it: they lead to
  // this one only when that is the same guide.
  site.sameGuideHeld = !site.fault && !InputFile(own.string(), "guide").missing();
  return site;
}

}  // namespace guide
