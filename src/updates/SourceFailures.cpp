/*
 * Keeps, for each local source, the last statement it failed for, in memory and mirrored in the
 * user defaults. The stored list is read once, lazily, by the first call to failedBefore, find or
 * record. Every change writes the whole list back, or removes the key once the list is empty. The
 * list runs oldest first and holds each source at most once, so trimming always drops from the
 * front.
 */
#include "updates/SourceFailures.h"

#include <algorithm>
#include <utility>

#include "database/DateFormatters.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedSlot.h"

namespace {

// Cuts by bytes; for example, a 5000-byte reason keeps its first 4200 bytes.
std::string cut(std::string text) {
  if (text.size() > SourceFailures::kMaxTextBytes) text.resize(SourceFailures::kMaxTextBytes);
  return text;
}

std::vector<SourceFailures::Failure>::iterator findIn(std::vector<SourceFailures::Failure>& list,
                                                      const std::string& source) {
  return std::find_if(list.begin(), list.end(),
                      [&](const SourceFailures::Failure& f) { return f.source == source; });
}

}  // namespace

// Created on first use; the slot hands every caller the same instance until the test reset drops
// it.
std::shared_ptr<SourceFailures> SourceFailures::shared() {
  static platform::SharedSlot<SourceFailures> slot(
      [] { return std::make_shared<SourceFailures>(); });
  return slot.get();
}

std::string SourceFailures::statement(const UpdateInfo& info) {
  return dateFormatterA().stringFromDate(info.versionDate) + "|" + info.url.absoluteString();
}

SourceFailures::SourceFailures() = default;

void SourceFailures::load() {
  if (loaded_) return;
  // Set before reading, so a missing or malformed stored list is not read again in this run.
  loaded_ = true;
  // What the settings hold is read as outside input: entries of another shape are dropped,
  // texts cut, and no more than kMaxKept taken (the newest).
  const std::optional<platform::PlistArray> stored =
      platform::NSUserDefaults::standardUserDefaults().arrayForKey(kDefaultsKey);
  if (!stored) return;
  for (const platform::PlistValue& entry : *stored) {
    const platform::PlistValue* source = entry.find("source");
    const platform::PlistValue* statement = entry.find("statement");
    const platform::PlistValue* code = entry.find("code");
    const platform::PlistValue* reason = entry.find("reason");
    if (!source || !statement || !code || !reason || !source->isString() ||
        !statement->isString() || !code->isInteger() || !reason->isString()) {
      continue;
    }
    Failure failure{cut(source->asString()), cut(statement->asString()), code->asInt(),
                    cut(reason->asString())};
    // A later entry for the same source replaces the earlier one and moves to the end, keeping one
    // record per source.
    if (auto same = findIn(kept_, failure.source); same != kept_.end()) kept_.erase(same);
    kept_.push_back(std::move(failure));
  }
  // Keeps the newest: of 11 valid entries, the last 8 stay.
  if (kept_.size() > kMaxKept) {
    kept_.erase(kept_.begin(), kept_.end() - static_cast<std::ptrdiff_t>(kMaxKept));
  }
}

void SourceFailures::store() {
  platform::PlistArray entries;
  for (const Failure& failure : kept_) {
    platform::PlistDictionary entry;
    entry["source"] = platform::PlistValue(failure.source);
    entry["statement"] = platform::PlistValue(failure.statement);
    entry["code"] = platform::PlistValue(failure.code);
    entry["reason"] = platform::PlistValue(failure.reason);
    entries.emplace_back(std::move(entry));
  }
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  // An empty list removes the key rather than storing an empty array.
  const platform::NSUserDefaults::SetResult result =
      entries.empty() ? defaults.removeObjectForKey(kDefaultsKey)
                      : defaults.setObject(kDefaultsKey, platform::PlistValue(std::move(entries)),
                                           platform::NSUserDefaults::Room::app);
  if (result != platform::NSUserDefaults::SetResult::stored) {
    // This run still knows; a later launch may try the source once more.
    platform::log(std::string("The sources that failed could not be stored: ") +
                  platform::NSUserDefaults::reason(result));
  }
}

// Only a record whose statement differs is erased and written back; a matching or absent record
// leaves the settings untouched.
bool SourceFailures::failedBefore(const std::string& source, const std::string& statement) {
  load();
  auto found = findIn(kept_, source);
  if (found == kept_.end()) return false;
  if (found->statement == statement) return true;
  kept_.erase(found);  // the source states something else now: it is tried again
  store();
  return false;
}

// Returns a copy, so callers cannot change the kept list through it.
std::optional<SourceFailures::Failure> SourceFailures::find(const std::string& source) {
  load();
  for (const Failure& failure : kept_) {
    if (failure.source == source) return failure;
  }
  return std::nullopt;
}

void SourceFailures::record(Failure failure) {
  load();
  // Cuts the texts as load() does, so what this run keeps matches what a later launch reads back.
  failure = {cut(std::move(failure.source)), cut(std::move(failure.statement)), failure.code,
             cut(std::move(failure.reason))};
  if (auto same = findIn(kept_, failure.source); same != kept_.end()) kept_.erase(same);
  kept_.push_back(std::move(failure));
  // At most one entry over the bound is possible here, because a replaced record was erased first;
  // dropping the front removes the oldest.
  if (kept_.size() > kMaxKept) kept_.erase(kept_.begin());
  // Written at each record; a failed write is logged, and the in-memory list still holds for this
  // run.
  store();
}
