/*
 * Caps how far a patch may grow the copy's main database, in pages, and keeps temporary storage in
 * memory while the PatchRoom lives. The constructor reads the page settings and sets
 * max_page_count. The destructor restores that limit and temp_store.
 */
#include "database/PatchRoom.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/Database.h"

namespace {

// The first value of a statement that answers one, or nothing.
std::optional<int64_t> number(platform::Database& db, const std::string& sql) {
  auto rows = db.executeQuery(sql);
  if (!rows || !rows->next()) return std::nullopt;
  return rows->longLongIntForColumn(0);
}

}  // namespace

PatchRoom::PatchRoom(platform::DatabaseQueue& copy, double growth, int64_t leastBytes)
    : copy_(copy) {
  copy_.inDatabase([&](platform::Database& db) {
    temporaryStore_ = number(db, "PRAGMA temp_store").value_or(0);
    db.executeStatements("PRAGMA temp_store = MEMORY");
    // Zero, negative or NaN growth leaves the page limit as it was.
    if (!(growth > 0)) return;
    const std::optional<int64_t> pageSize = number(db, "PRAGMA main.page_size");
    const std::optional<int64_t> pages = number(db, "PRAGMA main.page_count");
    const std::optional<int64_t> limit = number(db, "PRAGMA main.max_page_count");
    if (!pageSize || !pages || !limit || *pageSize <= 0) return;
    pageSize_ = *pageSize;
    pagesBefore_ = *pages;
    limitBefore_ = *limit;
    // With 1,000 pages of 4,096 bytes, growth 2 and 64 MiB least: max(2,000, 16,384) = 16,384
    // pages of growth, capped by the limit already set.
    const double grown =
        std::max(std::ceil(static_cast<double>(*pages) * growth),
                 std::ceil(static_cast<double>(leastBytes) / static_cast<double>(*pageSize)));
    limitPages_ = static_cast<int64_t>(
        std::min(static_cast<double>(*limit), static_cast<double>(*pages) + grown));
    limitPages_ =
        number(db, "PRAGMA main.max_page_count = " + std::to_string(limitPages_)).value_or(0);
  });
}

PatchRoom::~PatchRoom() {
  copy_.inDatabase([&](platform::Database& db) {
    if (limitPages_ > 0) number(db, "PRAGMA main.max_page_count = " + std::to_string(limitBefore_));
    // Temporary objects the patch left go with the change (the copy's own file stays).
    db.executeStatements("PRAGMA temp_store = " + std::to_string(temporaryStore_));
  });
}

bool PatchRoom::wasTheBound() const {
  if (limitPages_ <= 0) return false;
  std::error_code failure;
  const std::filesystem::space_info space =
      std::filesystem::space(std::filesystem::path(copy_.path()).parent_path(), failure);
  if (failure) return false;
  // Returns true only when the disk had room for the capped file, so running out came from the
  // page cap.
  const double needed = static_cast<double>(limitPages_) * static_cast<double>(pageSize_);
  return static_cast<double>(space.available) >= needed;
}
