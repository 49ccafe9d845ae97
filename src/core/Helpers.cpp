/*
 * Implements backup exclusion, per-language text lookup and placeholder replacement on top of the
 * platform's file manager, bundle and log.
 */
#include "core/Helpers.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"

bool excludeFromBackup(const std::string& path) {
  if (platform::NSFileManager::defaultManager().setExcludedFromBackup(path, true)) return true;
  platform::debugLog("Excluding " + path + " from backups failed");
  return false;
}

std::string localizedString(const std::string& language, const std::string& key) {
  // A language code names one folder of the bundle, never a path.
  if (language.empty() || language.find('/') != std::string::npos) return key;
  platform::NSBundle& bundle = platform::NSBundle::mainBundle();
  // A missing folder returns the key before the bundle is asked for a table it does not have.
  if (!bundle.pathForResource(language, "lproj")) return key;
  return bundle.localizedString(key, language);
}

std::string replacingPlaceholder(std::string_view text, std::string_view placeholder,
                                 std::string_view value) {
  // An empty placeholder would match at every position without advancing, so the text comes back
  // unchanged.
  if (placeholder.empty()) return std::string(text);
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(placeholder); at != std::string_view::npos;
       at = text.find(placeholder, from)) {
    out.append(text.substr(from, at - from)).append(value);
    // The search resumes after the match in the original text, so a value holding the placeholder
    // is not replaced again; "a{F}b" with "{F}" and "x" gives "axb".
    from = at + placeholder.size();
  }
  return out.append(text.substr(from));
}
