// Further information of a place and its menu.
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/TextOrder.h"

using namespace restaurants_detail;

namespace {

// The text split at every comma and every space, empty parts dropped.
std::vector<std::string> splitEmails(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(", ", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

MoreInfo Restaurants::moreInfo(int64_t rid) {
  std::lock_guard lock(mutex_);
  MoreInfo info;
  // Without a guide, every field stays empty.
  if (!dbq_) return info;
  // Each table is loaded before the block that looks names up in it.
  restaurant_groups_.load();
  inGuide([&](platform::Database& db) {
    // The statement is chosen by whether the guide's restaurants table has a profile_url column,
    // and the website is read only when it has.
    const bool hasWebsite = db.columnExists("profile_url", "restaurants");
    auto rows = db.executeQuery(guide_statements::moreInfo(hasWebsite), {rid});
    if (!rows) return;
    // Every row overwrites the fields, so the last row wins.
    while (rows->next()) {
      info.name = rows->stringForColumn("name").value_or("");
      info.emails = splitEmails(rows->stringForColumn("email").value_or(""));
      info.rest_group =
          restaurant_groups_.loadedName(rows->longLongIntForColumn("rest_group_id")).value_or("");
      if (hasWebsite) info.website = rows->stringForColumn("profile_url").value_or("");
    }
  });
  // Loads the table, then reads the place's ids through `sql`; ids the table has no name for are
  // skipped, and the names keep the rows' order.
  auto names = [&](LocalizableTable& table, const char* sql, std::vector<std::string>& list) {
    table.load();
    inGuide([&](platform::Database& db) {
      auto rows = db.executeQuery(sql, {rid});
      if (!rows) return;
      while (rows->next()) {
        if (std::optional<std::string> name = table.loadedName(rows->longLongIntForColumn(0))) {
          list.push_back(std::move(*name));
        }
      }
    });
  };
  names(service_types_, guide_statements::kServiceTypes, info.service_types);
  names(payment_options_, guide_statements::kPaymentTypes, info.payment_options);
  names(place_options_, guide_statements::kPlaceOptions, info.place_options);
  return info;
}

std::shared_ptr<Menu> Restaurants::menu(int64_t rid) {
  std::lock_guard lock(mutex_);
  // Gives nullptr when there is no guide or the place has no menu row.
  if (!dbq_) return nullptr;
  const std::string descriptionColumn = languageColumn(lang_, "description");
  int64_t menuId = -1;
  std::string description;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::menu(lang_), {rid});
    if (!rows) return;
    // When several rows come back, the last row's id and description are used.
    while (rows->next()) {
      menuId = rows->longLongIntForColumn("id");
      description = rows->stringForColumn(descriptionColumn).value_or("");
    }
  });
  if (menuId == -1) return nullptr;
  auto menu = std::make_shared<Menu>();
  menu->desc = std::move(description);
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::menuEntries(lang_), {menuId});
    if (!rows) return;
    // The first row always starts a section because the list is empty; after that, a section
    // starts whenever the category differs from the row before, so rows of one category that are
    // not consecutive make separate sections.
    std::optional<std::string> previous = std::string();
    while (rows->next()) {
      std::optional<std::string> category = rows->stringForColumn(1);
      if (menu->sections.empty() || optionalTextDiffers(category, previous)) {
        auto section = std::make_shared<MenuSection>();
        section->name = category.value_or("");
        menu->sections.push_back(std::move(section));
        previous = std::move(category);
      }
      // Each entry takes its text from column 0 and its price from column 2, and goes into the
      // newest section.
      menu->sections.back()->entries.emplace_back(rows->stringForColumn(0).value_or(""),
                                                  rows->doubleForColumn(2));
    }
  });
  return menu;
}
