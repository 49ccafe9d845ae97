/*
 * Builds the statement texts whose columns or argument counts depend on the language or on the
 * caller's choice; the fixed texts are constants in the header. Each function only joins strings
 * and runs nothing, and every "?" stays for the reader to bind in the order it appears.
 */
#include "database/GuideStatements.h"

namespace guide_statements {

std::string languageColumn(const std::string& lang, std::string_view column) {
  std::string out(column);
  // Only exactly "es" keeps the plain column: ("fr", "name") gives "name_en", and so do "en" and
  // "".
  if (lang != "es") out += "_en";
  return out;
}

std::string lookupNames(std::string_view table) {
  return "SELECT id,name_en,name FROM `" + std::string(table) + "`";
}

// Columns are qualified with "offers." because restaurants also has name and description columns,
// and an unqualified name would be ambiguous in the join.
std::string offers(const std::string& lang, bool ofOnePlace, size_t municipalities) {
  const std::string nameColumn = "offers." + languageColumn(lang, "name");
  const std::string descriptionColumn = "offers." + languageColumn(lang, "description");
  std::string where;
  if (ofOnePlace) {
    where = " WHERE restaurant_id = ?";
  } else {
    where = " WHERE restaurants.county_id IN (";
    // One placeholder per municipality: 3 gives "IN (?,?,?)".
    for (size_t i = 0; i < municipalities; ++i) where += i == 0 ? "?" : ",?";
    where += ")";
  }
  // Within a place, offers come in the order of their rows, whichever way the engine sorts.
  return std::string("SELECT   restaurant_id,   ") + "restaurants.name AS rest_name, " + "  " +
         nameColumn + " AS name_col, " + "  " + descriptionColumn + " AS desc_col, " +
         "   county_id, " + "   price, " + "   valid_from, " + "   valid_to " +
         "FROM offers JOIN restaurants " + "ON restaurant_id = restaurants.id" + where + " " +
         "ORDER BY restaurant_id, offers.rowid";
}

std::string campaigns(const std::string& lang) {
  // This tests the prefix rather than calling languageColumn: "en-GB" reads action_value_en, while
  // "fr" reads plain action_value even though the other statements read the "_en" columns for
  // "fr".
  const std::string suffix = lang.starts_with("en") ? "_en" : "";
  return "SELECT a.id, b.id as image_id, a.action, a.action_value" + suffix +
         " as value, a.position from app_campaign_images b, app_campaigns a "
         "where b.campaign_id=a.id and a.valid_to >= ? and b.lang in ('any', ?) "
         "order by a.position";
}

std::string info(const std::string& lang) {
  return "SELECT price_rank_id,name,address,oof,has_menu,has_gallery,phone,latitud,longitud," +
         languageColumn(lang, "horario") + "," + languageColumn(lang, "description") + "," +
         languageColumn(lang, "oof_reason") + " FROM restaurants WHERE id = ?";
}

// With hasWebsite the result has four columns instead of three.
std::string moreInfo(bool hasWebsite) {
  return std::string("SELECT name,email,rest_group_id") + (hasWebsite ? ",profile_url" : "") +
         " FROM restaurants WHERE id = ?";
}

std::string menu(const std::string& lang) {
  return "SELECT id," + languageColumn(lang, "description") + " FROM menu WHERE restaurant_id = ?";
}

std::string menuEntries(const std::string& lang) {
  const std::string category = languageColumn(lang, "custom_category");
  // Ordering by category and then price keeps each category's rows together, cheapest first, which
  // the menu's sections rely on.
  return "SELECT " + languageColumn(lang, "name") + "," + category +
         ",price FROM menu_entries WHERE menu_id = ? ORDER BY " + category + ",price";
}

std::string galleryCaption(const std::string& lang) {
  return "SELECT " + languageColumn(lang, "description") + " FROM gallery WHERE id = ?";
}

}  // namespace guide_statements
