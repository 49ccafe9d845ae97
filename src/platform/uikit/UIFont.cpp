/*
 * Creates font values and checks requested face names against a lazily read registry of the
 * bundle's fonts. The registry is a single lock-guarded instance: it seeds the two system faces,
 * appends the non-comment lines of fonts.txt, and is emptied by the reset hook so the next lookup
 * reads the file again. Line-height factors are picked by name prefix when a font is built and
 * travel with the value, so fontWithSize keeps them.
 */
#include "platform/uikit/UIFont.h"

#include <fstream>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

constexpr const char* kSystemFontName = ".SFUIText";
constexpr const char* kBoldSystemFontName = ".SFUIText-Bold";
constexpr double kSystemFontSize = 14;

// Natural line heights as a factor of the point size: the system face's, the OpenSans family's
// (ascender 2189 + descender 600 on a 2048 em) and a plain 1.2 for any other face.
double lineHeightFactorFor(std::string_view name) {
  // This is a prefix match, so the bold system face shares the regular one's factor. For example,
  // OpenSans-Bold at 10 points gets a line height of about 13.62.
  if (name.starts_with(".SFUIText")) return 1.193;
  if (name.starts_with("OpenSans")) return 2789.0 / 2048.0;
  return 1.2;
}

std::string trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r");
  // An all-blank line gives an empty string, which load then skips.
  if (begin == std::string::npos) return {};
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(begin, end - begin + 1);
}

// The bundle's font list, read on first use; a reset makes the next use read it again.
class Registry {
 public:
  Registry() {
    // The hook captures this, which stays valid because registry() keeps a single function-local
    // static instance.
    addResetHook([this] {
      std::lock_guard lock(mutex_);
      loaded_ = false;
      names_.clear();
    });
  }

  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    if (!loaded_) load();
    // Returns a copy, so callers never hold the vector outside the lock.
    return names_;
  }

  bool contains(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (!loaded_) load();
    for (const std::string& n : names_) {
      if (n == name) return true;
    }
    return false;
  }

 private:
  // REQUIRES: mutex_ held.
  void load() {
    // Marked loaded before reading, so a missing or unreadable fonts.txt leaves just the system
    // faces and is not retried until a reset.
    loaded_ = true;
    // Seeding first puts the system faces ahead of file entries. A file line naming one of them
    // again adds a duplicate, which contains ignores.
    names_ = {kSystemFontName, kBoldSystemFontName};
    std::optional<std::string> path = NSBundle::mainBundle().pathForResource("fonts", "txt");
    if (!path) return;
    std::ifstream in(*path);
    std::string line;
    while (std::getline(in, line)) {
      std::string name = trimmed(line);
      // Trimming comes first, so an indented "#" line still counts as a comment.
      if (name.empty() || name.starts_with('#')) continue;
      names_.push_back(name);
    }
  }

  std::mutex mutex_;
  bool loaded_ = false;             // guarded by mutex_
  std::vector<std::string> names_;  // guarded by mutex_
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

UIFont::UIFont(std::string name, double size, double lineHeightFactor)
    : name_(std::move(name)), pointSize_(size), lineHeightFactor_(lineHeightFactor) {}

std::optional<UIFont> UIFont::fontWithName(std::string_view name, double size) {
  // Only fontWithName consults the registry; the system-font factories build their faces directly.
  if (!registry().contains(name)) return std::nullopt;
  return UIFont(std::string(name), size, lineHeightFactorFor(name));
}

UIFont UIFont::systemFontOfSize(double size) {
  return UIFont(kSystemFontName, size, lineHeightFactorFor(kSystemFontName));
}

UIFont UIFont::boldSystemFontOfSize(double size) {
  return UIFont(kBoldSystemFontName, size, lineHeightFactorFor(kBoldSystemFontName));
}

double UIFont::systemFontSize() {
  return kSystemFontSize;
}

std::vector<std::string> UIFont::registeredFontNames() {
  return registry().names();
}

UIFont UIFont::fontWithSize(double size) const {
  UIFont copy = *this;
  copy.pointSize_ = size;
  return copy;
}

std::string UIFont::toString() const {
  return name_ + " " + numberText(pointSize_);
}

}  // namespace platform
