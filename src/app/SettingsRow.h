// The rows of the settings screen and the list they form.
//
// `SettingsRow` is one row: a section heading, a language that can be chosen, a switch bound to a
// boolean user default, a developer action, or the SMS-subscription status. Texts held in rows are
// final texts, looked up when the list is built.
// `buildSettingsRows` makes the list in its fixed order: language, notifications (only where the
// phone can subscribe), places out of service, analytics, and the developer section (only in
// developer mode, with fixed English texts).
// Thread contract: plain values and a pure function; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SettingsRow {
  enum class Kind { header, language, toggle, action, subscribed };

  Kind kind = Kind::header;
  // header: the title; language: the display name; toggle: the label; action: the action name.
  std::string text;
  // language: the language code; toggle: the user-defaults key; otherwise empty.
  std::string value;

  static SettingsRow header(std::string title) { return {Kind::header, std::move(title), {}}; }
  static SettingsRow language(std::string name, std::string code) {
    return {Kind::language, std::move(name), std::move(code)};
  }
  static SettingsRow toggle(std::string label, std::string key) {
    return {Kind::toggle, std::move(label), std::move(key)};
  }
  static SettingsRow action(std::string name) { return {Kind::action, std::move(name), {}}; }
  static SettingsRow subscribed() { return {Kind::subscribed, {}, {}}; }

  bool operator==(const SettingsRow&) const = default;
};

// What decides the list.
struct SettingsRowInputs {
  bool canSubscribe = false;
  bool developerMode = false;
  // The localisation helper's text for a key in the current language.
  std::function<std::string(const std::string& key)> localized;
};

std::vector<SettingsRow> buildSettingsRows(const SettingsRowInputs& inputs);

// The developer actions, by action name.
inline constexpr const char* kActionUserDefaults = "user-defaults";
inline constexpr const char* kActionBuildFtsIndex = "build-fts-index";
inline constexpr const char* kActionClearUrlCache = "clear-nsurl-cache";
inline constexpr const char* kActionDeleteDatabase = "delete-database";

// The title a developer action's cell shows; nothing for an unknown name.
std::optional<std::string> developerActionTitle(const std::string& actionName);
// Whether the action's title is drawn red (only "delete-database").
bool developerActionIsDestructive(const std::string& actionName);
