// Synthetic guides: invented places in every table, the same rows for the same options.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/Picture.h"

namespace guide {

namespace {

// Portable draws (the standard distributions differ between libraries).
class Draw {
 public:
  // Seeds a mt19937_64, whose sequence the standard fixes for a given seed, so the same seed gives
  // the same draws with any library; only the standard distributions are avoided.
  explicit Draw(uint64_t seed) : random_(seed) {}
  // Takes the remainder of one 64-bit draw. An n of zero returns 0 without drawing, so it does not
  // move the generator.
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }
  // Uses exactly one draw whatever the outcome: chance(30) is true for below(100) values 0 to 29,
  // which is 30 of the 100.
  bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }
  template <typename T, size_t N>
  const T& from(const std::array<T, N>& items) {
    // Picks uniformly by index. kArticles repeats "El" and "La", so each of those comes up 2 times
    // in 10.
    return items[below(N)];
  }
  // The top 53 bits of a draw divided by 2^53 give a fraction in [0, 1), so the result is never
  // `high`. For example, between(19.8, 23.2) with a fraction of 0.5 gives 21.5.
  double between(double low, double high) {
    return low +
           (high - low) * static_cast<double>(random_() >> 11) / static_cast<double>(1ULL << 53);
  }

 private:
  std::mt19937_64 random_;
};

const std::array<const char*, 9> kProvinces = {
    "La Habana",       "Pinar del Río", "Matanzas", "Villa Clara",        "Cienfuegos",
    "Sancti Spíritus", "Camagüey",      "Holguín",  "Isla de la Juventud"};
// Parallel to kProvinces by index. The ninth id is 19, not 9. County ids are province id × 100 + k
// (1901 to 1904 for it), and the counted rows recover the province by dividing by 100.
const std::array<int64_t, 9> kProvinceIds = {1, 2, 3, 4, 5, 6, 7, 8, 19};
// Indexed by (p × 4 + k) mod 12, so neighbouring provinces share towns, told apart by the number
// appended to the name.
const std::array<const char*, 12> kTowns = {"Plaza",       "Centro",   "Playa",   "Cerro",
                                            "Marianao",    "Regla",    "Guanabo", "San José",
                                            "Santa María", "Peñalver", "Jagüey",  "Güines"};
// The two empty entries give names without an article. The name builder then leaves out the
// leading space.
const std::array<const char*, 10> kArticles = {"El", "La", "Los", "Las", "El",
                                               "La", "",   "",    "Don", "Doña"};
const std::array<const char*, 16> kNouns = {
    "Rincón", "Paladar", "Fonda",  "Cañada",  "Jardín",  "Bodegón", "Mesón", "Taberna",
    "Patio",  "Balcón",  "Cocina", "Almacén", "Terraza", "Ranchón", "Café",  "Cafetería"};
const std::array<const char*, 14> kQualifiers = {
    "de Ángela",  "del Mar", "Cubano",       "Habanero", "de la Abuela", "Criollo", "de San Juan",
    "del Puerto", "Español", "de Doña Inés", "Añejo",    "del Malecón",  "Peñón",   "de Güira"};
const std::array<const char*, 8> kStreets = {
    "Calle 23",    "Avenida 5ta",     "Calle Obispo",     "Calzada de Infanta",
    "Calle Línea", "Paseo del Prado", "Calle San Lázaro", "Avenida Boyeros"};
// The five ranks of the app's price filter, identifiers 2 to 6 (kFirstPriceRank onwards).
constexpr int64_t kFirstPriceRank = 2;
// Each row pairs a Spanish name with an English one. lookup gives them ids 2 to 6 from
// kFirstPriceRank, and places draw their rank in that same range.
const std::array<std::array<const char*, 2>, 5> kPriceRanks = {{{"Hasta 7 CUC", "Up to 7 CUC"},
                                                                {"De 7 a 14 CUC", "7 to 14 CUC"},
                                                                {"De 14 a 21 CUC", "14 to 21 CUC"},
                                                                {"De 21 a 29 CUC", "21 to 29 CUC"},
                                                                {"Más de 29 CUC", "Over 29 CUC"}}};
// The ids are 1 to 10 in this order. The link rows use index + 1 to match, and descriptions index
// this array directly for the Spanish name.
const std::array<std::array<const char*, 2>, 10> kCuisines = {{{"Criolla", "Creole"},
                                                               {"Italiana", "Italian"},
                                                               {"Española", "Spanish"},
                                                               {"Mariscos", "Seafood"},
                                                               {"Vegetariana", "Vegetarian"},
                                                               {"China", "Chinese"},
                                                               {"Internacional", "International"},
                                                               {"Parrillada", "Grill"},
                                                               {"Cafetería", "Coffee shop"},
                                                               {"Fusión", "Fusion"}}};
const std::array<std::array<const char*, 2>, 3> kGroups = {{{"Grupo Habanero", "Habanero Group"},
                                                            {"Cadena Sabor", "Sabor Chain"},
                                                            {"Familia Peña", "Peña Family"}}};
// Gets ids 1 to 5 from lookup. Place links use k + 1, so the order here fixes which service each
// link names.
const std::array<std::array<const char*, 2>, 5> kServices = {{{"A domicilio", "Delivery"},
                                                              {"Para llevar", "Take away"},
                                                              {"Reservaciones", "Reservations"},
                                                              {"Bar", "Bar"},
                                                              {"Música en vivo", "Live music"}}};
const std::array<std::array<const char*, 2>, 5> kPlaceOptions = {
    {{"Terraza", "Terrace"},
     {"Aire acondicionado", "Air conditioning"},
     {"Vista al mar", "Sea view"},
     {"Parqueo", "Parking"},
     {"Wifi", "Wi-Fi"}}};
const std::array<std::array<const char*, 2>, 4> kPayments = {{{"Efectivo", "Cash"},
                                                              {"Tarjeta", "Card"},
                                                              {"Transferencia", "Bank transfer"},
                                                              {"Divisas", "Foreign currency"}}};
// Menu entries cycle through these by entry index: starter, main course, dessert, then starter
// again.
const std::array<std::array<const char*, 2>, 3> kCategories = {
    {{"Entrantes", "Starters"}, {"Platos fuertes", "Main courses"}, {"Postres", "Desserts"}}};
const std::array<std::array<const char*, 2>, 9> kDishes = {
    {{"Ropa vieja", "Shredded beef"},
     {"Tostones", "Fried plantains"},
     {"Arroz congrí", "Rice with beans"},
     {"Langosta enchilada", "Lobster in sauce"},
     {"Flan de calabaza", "Pumpkin flan"},
     {"Yuca con mojo", "Cassava with mojo"},
     {"Pargo asado", "Grilled snapper"},
     {"Ensalada mixta", "Mixed salad"},
     {"Pudín de pan", "Bread pudding"}}};

// Numbers each pair consecutively from `firstId`, with the Spanish text from pair[0] and the
// English from pair[1]. The `auto` parameter makes it a template over any array of two-element
// arrays.
std::vector<LookupEntry> lookup(const auto& names, int64_t firstId = 1) {
  std::vector<LookupEntry> rows;
  int64_t id = firstId;
  for (const auto& pair : names) rows.push_back({id++, pair[0], pair[1]});
  return rows;
}

// Every offer starts on 2017-01-01. A current one ends in 2099 and any other ended on 2017-02-01.
Offer offer(int64_t id, int64_t place, const std::array<const char*, 2>& dish, double price,
            bool current) {
  return {id,
          place,
          std::string("Oferta: ") + dish[0],
          std::string("Offer: ") + dish[1],
          "Dos por uno los martes",
          "Two for one on Tuesdays",
          price,
          "2017-01-01",
          current ? "2099-12-31" : "2017-02-01"};
}

// Makes the first place's texts, and the names of its municipality and first cuisine, long.
void lengthenFirstPlace(GuideDescription& d, const LongTexts& longTexts) {
  // With zero places there is nothing to lengthen.
  if (d.restaurants.empty()) return;
  Restaurant& place = d.restaurants.front();
  // An absent text stays absent: only texts that are set get lengthened.
  const auto lengthen = [&](Text& text) {
    if (text) text = lengthened(*text, longTexts);
  };
  lengthen(place.name);
  // The search name is recomputed from the lengthened name so that the two agree.
  place.search_name = searchNameFor(place.name.value_or(""));
  lengthen(place.address);
  lengthen(place.description);
  lengthen(place.description_en);
  for (County& county : d.counties) {
    if (county.id == place.county_id) lengthen(county.name);
  }
  // Links are pushed grouped by place with the place's first cuisine first. The first link found
  // is that cuisine, and the break stops after it.
  for (const Link& link : d.restaurants_cuisines) {
    if (link.restaurant_id != place.id) continue;
    for (LookupEntry& cuisine : d.cuisines) {
      if (cuisine.id != link.other_id) continue;
      lengthen(cuisine.name);
      lengthen(cuisine.name_en);
    }
    break;
  }
}

}  // namespace

std::string lengthened(const std::string& text, const LongTexts& longTexts) {
  // An empty text stays empty, whatever length is asked for.
  if (text.empty()) return {};
  // Drawn-word mode: the text matters only as the seed, so the same text always gives the same
  // letters.
  if (longTexts.spaces && longTexts.drawnWordLetters > 0) {
    // FNV-1a 64-bit offset basis and prime, hashed over the text's bytes.
    uint64_t seed = 14695981039346656037ULL;  // FNV-1a of the text: its own words
    for (char c : text) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    Draw draw(seed);
    std::string out;
    out.reserve(longTexts.characters);
    // Adds a space, then up to drawnWordLetters letters, stopping at `characters`. With 3 letters,
    // 7 characters give "xxx xxx", while 4 characters give "xxx " with a trailing space.
    while (out.size() < longTexts.characters) {
      if (!out.empty()) out += ' ';
      for (size_t i = 0; i < longTexts.drawnWordLetters && out.size() < longTexts.characters; ++i)
        out += static_cast<char>('a' + draw.below(26));
    }
    return out.substr(0, longTexts.characters);
  }
  // Repeating mode: the text is repeated, with a space after each copy, or with its spaces
  // removed.
  std::string unit = text;
  if (longTexts.spaces) {
    unit += ' ';
  } else {
    std::erase(unit, ' ');
  }
  // Where the unit's scalar values start: at each byte that does not continue a UTF-8 sequence.
  std::vector<size_t> starts;
  // UTF-8 continuation bytes have the form 10xxxxxx, so `characters` counts scalar values, not
  // bytes. "Café " has byte starts 0, 1, 2, 3 and 5 (é takes two bytes), which makes 5 units.
  for (size_t i = 0; i < unit.size(); ++i) {
    if ((static_cast<unsigned char>(unit[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // This happens when the text was all spaces and `spaces` is off.
  if (starts.empty()) return {};
  starts.push_back(unit.size());
  std::string out;
  // Cycles through the units. "Café " at 12 characters gives "Café Café Ca".
  for (size_t n = 0; n < longTexts.characters; ++n) {
    const size_t k = n % (starts.size() - 1);
    out.append(unit, starts[k], starts[k + 1] - starts[k]);
  }
  return out;
}

GuideDescription syntheticDescription(const SyntheticOptions& options) {
  Draw draw(options.seed);
  GuideDescription d;
  d.extras = {{"version_date", options.versionDate},
              {"db_version", "2.0"},
              {"expire_date", "20991231"},
              {"phone_number", "+5358880000"}};
  // Nine provinces with four counties each gives 36 counties. For example, p = 0, k = 1 gives
  // county 101, "Centro 1".
  for (size_t p = 0; p < kProvinces.size(); ++p) {
    d.states.push_back({kProvinceIds[p], kProvinces[p]});
    for (int64_t k = 1; k <= 4; ++k) {
      const std::string town = kTowns[(p * 4 + static_cast<size_t>(k)) % kTowns.size()];
      d.counties.push_back(
          {kProvinceIds[p] * 100 + k, kProvinceIds[p], town + " " + std::to_string(k)});
    }
  }
  d.price_ranks = lookup(kPriceRanks, kFirstPriceRank);
  d.cuisines = lookup(kCuisines);
  d.restaurant_groups = lookup(kGroups);
  d.service_types = lookup(kServices);
  d.place_options = lookup(kPlaceOptions);
  d.payment_options = lookup(kPayments);

  const size_t pictureBytes = options.pictureBytes;
  // Each call takes the next seed, so every picture differs. Adding or reordering picture calls
  // changes the seed of every later picture.
  uint64_t pictureSeed = options.seed * 1000003;
  auto picture = [&](uint32_t rgb, bool jpeg) {
    return makePicture({jpeg ? "jpeg" : "png", 8, 8, rgb, pictureBytes, pictureSeed++});
  };
  // These counters run across all places, so the ids in each table are consecutive and in place
  // order.
  int64_t galleryId = 1, offerId = 1, promotionId = 1, menuId = 1, entryId = 1;
  for (int i = 1; i <= options.places; ++i) {
    Restaurant r;
    r.id = i;
    // Places go to counties in turn: place 1 to county 101, place 5 to 201, and place 37 back to
    // 101. With fewer than 36 places, the later counties get none.
    r.county_id = d.counties[static_cast<size_t>(i - 1) % d.counties.size()].id;
    std::string name = draw.from(kArticles);
    name +=
        (name.empty() ? "" : " ") + std::string(draw.from(kNouns)) + " " + draw.from(kQualifiers);
    if (draw.chance(30)) name += " " + std::to_string(draw.below(90) + 1);
    r.name = name;
    r.search_name = searchNameFor(name);
    // Produces "Street nº N, entre A y B", with N from 1 to 900, A from 1 to 30 and B from 31 to
    // 60.
    r.address = std::string(draw.from(kStreets)) + " nº " + std::to_string(draw.below(900) + 1) +
                ", entre " + std::to_string(draw.below(30) + 1) + " y " +
                std::to_string(draw.below(30) + 31);
    // Zero to two phones: a landline first, then a mobile. Zero gives an empty string, not an
    // absent phone.
    const size_t phones = draw.below(3);
    std::string phone;
    for (size_t k = 0; k < phones; ++k) {
      phone += (k == 0 ? "" : ",") + std::string(k == 0 ? "+53 7 8" : "+53 5") +
               std::to_string(100000 + draw.below(899999));
    }
    r.phone = phone;
    r.price_rank_id = static_cast<int64_t>(draw.below(kPriceRanks.size())) + kFirstPriceRank;
    r.oof = draw.chance(5) ? 1 : 0;
    if (*r.oof == 1) {
      r.oof_reason = "Cerrado por reparación";
      r.oof_reason_en = "Closed for repairs";
    }
    // One place in ten has no coordinates. The rest fall within these latitude and longitude
    // ranges.
    if (!draw.chance(10)) {
      r.latitud = draw.between(19.8, 23.2);
      r.longitud = draw.between(-84.9, -74.2);
    }
    r.horario = "Lunes a domingo, 12:00 – 23:00";
    r.horario_en = draw.chance(90) ? Text{"Monday to Sunday, 12:00 – 23:00"} : Text{};
    // This cuisine is drawn apart from the cuisine links, so the description may name a cuisine
    // the place is not linked to.
    r.description = "Cocina " + std::string(kCuisines[draw.below(kCuisines.size())][0]) +
                    " en un ambiente acogedor. Número " + std::to_string(i) + ".";
    r.description_en =
        draw.chance(90) ? Text{"Cosy place, number " + std::to_string(i) + "."} : Text{};
    if (draw.chance(60)) r.email = "reservas" + std::to_string(i) + "@ejemplo.cu";
    if (draw.chance(20)) r.rest_group_id = static_cast<int64_t>(draw.below(kGroups.size()) + 1);
    if (draw.chance(40)) r.profile_url = "lugares/" + std::to_string(i);
    d.restaurants.push_back(r);

    // Cuisines grouped by place, one to three distinct ones.
    const size_t firstCuisine = draw.below(kCuisines.size());
    // Cuisines are spaced three apart modulo 10, and since 3 and 10 share no factor, up to three
    // are distinct. A first index of 8 with count 3 gives ids 9, 2 and 5.
    const size_t cuisineCount = draw.below(3) + 1;
    for (size_t k = 0; k < cuisineCount; ++k) {
      d.restaurants_cuisines.push_back(
          {i, static_cast<int64_t>((firstCuisine + k * 3) % kCuisines.size() + 1)});
    }
    for (size_t k = 0; k < kServices.size(); ++k) {
      if (draw.chance(35)) d.restaurants_service_types.push_back({i, static_cast<int64_t>(k + 1)});
    }
    for (size_t k = 0; k < kPlaceOptions.size(); ++k) {
      if (draw.chance(30)) d.restaurants_place_options.push_back({i, static_cast<int64_t>(k + 1)});
    }
    for (size_t k = 0; k < kPayments.size(); ++k) {
      if (draw.chance(50)) d.restaurants_payment_types.push_back({i, static_cast<int64_t>(k + 1)});
    }
    // The profile is a PNG in this colour. Gallery pictures use the colour XOR 0x3355aa, with
    // odd-numbered ones as JPEG.
    const uint32_t colour = static_cast<uint32_t>(draw.below(0x1000000));
    if (draw.chance(90)) d.restaurants_profiles.push_back({i, picture(colour, false)});
    const size_t galleryCount = draw.chance(50) ? draw.below(4) + 1 : 0;
    for (size_t k = 0; k < galleryCount; ++k) {
      d.gallery.push_back({galleryId++, i, "Vista " + std::to_string(k + 1) + " del salón",
                           "View " + std::to_string(k + 1) + " of the room",
                           picture(colour ^ 0x3355aa, k % 2 == 1)});
    }
    // The draws are made even when the counts are given, so the other rows stay the same.
    if (draw.chance(20)) {
      const auto& dish = kDishes[draw.below(kDishes.size())];
      const double price = static_cast<double>(draw.below(40) + 5) + 0.5;
      const bool current = draw.chance(80);
      if (!options.offersPerProvince) d.offers.push_back(offer(offerId++, i, dish, price, current));
    }
    // The chance is drawn first, so the draw happens even when promotions are counted per
    // province.
    if (draw.chance(10) && !options.promotionsPerProvince)
      d.restaurants_promoted.push_back({promotionId++, i, "2099-12-31", picture(colour, true)});
    if (draw.chance(30)) {
      d.menu.push_back(
          {menuId, i, "Menú de la casa", draw.chance(90) ? Text{"House menu"} : Text{}});
      // Three to eight entries, all under menuId, which moves on only when a menu is made.
      const size_t entries = draw.below(6) + 3;
      for (size_t k = 0; k < entries; ++k) {
        const auto& dish = kDishes[draw.below(kDishes.size())];
        const auto& category = kCategories[k % kCategories.size()];
        d.menu_entries.push_back({entryId++, menuId, dish[0], dish[1],
                                  static_cast<double>(draw.below(30) + 2), category[0],
                                  category[1]});
      }
      ++menuId;
    }
  }
  if (options.offersPerProvince || options.promotionsPerProvince) {
    // Counted offers and promotions, with draws of their own so that they leave the places'
    // draws alone. Like drawn ones, they are numbered in the order of their places, so a
    // province's rows lie all over their tables.
    Draw counted(options.seed ^ 0x6f66666572ULL);
    std::vector<Offer> offers;
    std::vector<Promotion> promotions;
    for (int64_t province : kProvinceIds) {
      std::vector<int64_t> places;
      for (const Restaurant& r : d.restaurants) {
        // Dividing the county id by 100 gives back the province id.
        if (r.county_id / 100 == province) places.push_back(r.id);
      }
      if (places.empty()) continue;
      // The k-th of n items goes to the place k × places ÷ n: spread over the whole province,
      // each place getting the same number give or take one.
      const auto spread = [&](int k, int n) {
        // Five places with n = 3 take places[0], places[1] and places[3] (0, 5/3, 10/3 rounded
        // down). When n exceeds the number of places, places get several items.
        return places[static_cast<size_t>(int64_t{k} * static_cast<int64_t>(places.size()) / n)];
      };
      const int offerCount = options.offersPerProvince.value_or(0);
      for (int k = 0; k < offerCount; ++k) {
        const auto& dish = kDishes[counted.below(kDishes.size())];
        const double price = static_cast<double>(counted.below(40) + 5) + 0.5;
        // Every fifth counted offer (k mod 5 = 4) has already ended.
        offers.push_back(offer(0, spread(k, offerCount), dish, price, k % 5 != 4));
      }
      const int promotionCount = options.promotionsPerProvince.value_or(0);
      for (int k = 0; k < promotionCount; ++k) {
        promotions.push_back({0, spread(k, promotionCount), "2099-12-31", std::nullopt});
      }
    }
    // A stable sort by place keeps each place's items in province-loop order, so the ids given
    // next follow place order, as drawn rows do.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
      return a.restaurant_id < b.restaurant_id;
    });
    std::stable_sort(
        promotions.begin(), promotions.end(),
        [](const Promotion& a, const Promotion& b) { return a.restaurant_id < b.restaurant_id; });
    for (Offer& o : offers) {
      o.id = offerId++;
      d.offers.push_back(std::move(o));
    }
    for (Promotion& p : promotions) {
      p.id = promotionId++;
      // Pictures are made here, in id order, with colours from the counted stream.
      p.data = picture(static_cast<uint32_t>(counted.below(0x1000000)), true);
      d.restaurants_promoted.push_back(std::move(p));
    }
  }
  // The fourth campaign ended in 2016.
  const std::array<std::array<const char*, 4>, 4> campaigns = {
      {{"url", "https://ejemplo.cu/es", "https://ejemplo.cu/en", "2099-12-31"},
       {"email", "info@ejemplo.cu", "info@ejemplo.cu", "2099-12-31"},
       {"call", "+5358880001", "+5358880001", "2099-12-31"},
       {"url", "https://ejemplo.cu/viejo", "https://ejemplo.cu/old", "2016-12-31"}}};
  // Runs after every row exists, so the first place, its county and its first cuisine are final.
  // longCuisines then applies to the result.
  if (options.longTexts) lengthenFirstPlace(d, *options.longTexts);
  if (options.longCuisines) {
    for (LookupEntry& cuisine : d.cuisines) {
      if (cuisine.name) cuisine.name = lengthened(*cuisine.name, *options.longCuisines);
      if (cuisine.name_en) cuisine.name_en = lengthened(*cuisine.name_en, *options.longCuisines);
    }
  }
  // Each campaign gets three images: "any" as PNG, "es" and "en" as JPEG, with image ids 1 to 12.
  int64_t campaignPictureId = 1;
  for (size_t c = 0; c < campaigns.size(); ++c) {
    const int64_t id = static_cast<int64_t>(c + 1);
    d.app_campaigns.push_back(
        {id, campaigns[c][0], campaigns[c][1], campaigns[c][2], id, campaigns[c][3]});
    d.app_campaign_images.push_back(
        {campaignPictureId++, id, "any", picture(0x2266aa + static_cast<uint32_t>(c), false)});
    d.app_campaign_images.push_back({campaignPictureId++, id, "es", picture(0xaa6622, true)});
    d.app_campaign_images.push_back({campaignPictureId++, id, "en", picture(0x22aa66, true)});
  }
  return d;
}

bool buildSyntheticGuide(const SyntheticOptions& options, const std::string& out,
                         const std::optional<std::string>& key, std::string* error) {
  // Returns buildGuide's result, and its error through `error`, for the description built from
  // these options.
  return buildGuide(syntheticDescription(options), out, key, error);
}

}  // namespace guide
