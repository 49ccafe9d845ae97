// The real words of the guides RealGuide.h draws: names of places, streets, provinces and
// municipalities, phones, hours, dishes, cuisines and the lookup tables' entries, and sentences
// of a description of a given length, in Spanish and in English.
// Header-only. Thread contract: pure functions over constant tables; any thread.
#pragma once

#include <string>
#include <vector>

#include "support/HostileSite.h"

namespace real_guide::words {

using hostile_site::Draw;

// One entry's text in Spanish (`es`) and English (`en`); `lookupOf` takes both columns from it,
// and offers and menu entries copy a dish's or category's two names.
struct Pair {
  std::string es;
  std::string en;
};

// clang-format off
inline const std::vector<std::string>& provinces() {
  // Sixteen names, built once on first call and kept for the program's life, so references
  // `draw.pick` returns into it stay valid. `drawShape` draws 1 to 16 provinces and `realGuide`
  // takes name `p % size`, so no two provinces in a guide share a name.
  static const std::vector<std::string> names = {
      "Pinar del Río", "Artemisa", "La Habana", "Mayabeque", "Matanzas", "Cienfuegos",
      "Villa Clara", "Sancti Spíritus", "Ciego de Ávila", "Camagüey", "Las Tunas", "Holguín",
      "Granma", "Santiago de Cuba", "Guantánamo", "Isla de la Juventud"};
  return names;
}

// Town names shared by `municipality` and `address`; the same name can turn up in two provinces or
// twice in one, since nothing keeps them apart.
inline const std::vector<std::string>& townWords() {
  static const std::vector<std::string> names = {
      "Plaza de la Revolución", "Centro Habana", "Habana Vieja", "Playa", "Cerro", "Marianao",
      "Regla", "Guanabacoa", "San Miguel del Padrón", "Diez de Octubre", "Arroyo Naranjo",
      "Boyeros", "Cotorro", "La Lisa", "Viñales", "Trinidad", "Baracoa", "Remedios", "Caibarién",
      "Cárdenas", "Varadero", "Jovellanos", "Colón", "Güines", "San José de las Lajas", "Bejucal",
      "Bauta", "Mariel", "Guanajay", "Consolación del Sur", "Sandino", "Manzanillo", "Bayamo",
      "Jiguaní", "Moa", "Gibara", "Banes", "Nuevitas", "Florida", "Morón", "Chambas", "Yaguajay",
      "Cabaiguán", "Fomento", "Palmira", "Cruces", "Aguada de Pasajeros", "Santa Clara", "Placetas",
      "Sagua la Grande", "Corralillo", "Nueva Gerona", "La Demajagua"};
  return names;
}

// One town drawn for each county; only its id, built from the province, tells counties apart,
// never its name.
inline std::string municipality(Draw& draw) {
  return draw.pick(townWords());
}

// Forty-five cuisines. `realGuide` asks for up to 60 rows, so later rows reuse names with a
// number: row 46 (i = 45) is pair 0 with " 2", giving "Criolla 2" / "Creole 2".
inline const std::vector<Pair>& cuisines() {
  static const std::vector<Pair> names = {
      {"Criolla", "Creole"}, {"Italiana", "Italian"}, {"Española", "Spanish"},
      {"Mariscos", "Seafood"}, {"Vegetariana", "Vegetarian"}, {"China", "Chinese"},
      {"Internacional", "International"}, {"Parrillada", "Grill"}, {"Cafetería", "Coffee shop"},
      {"Fusión", "Fusion"}, {"Francesa", "French"}, {"Japonesa", "Japanese"},
      {"Mexicana", "Mexican"}, {"Árabe", "Arabic"}, {"Pizzería", "Pizzeria"},
      {"Heladería", "Ice cream parlour"}, {"Dulcería", "Pastry shop"},
      {"Comida rápida", "Fast food"}, {"Caribeña", "Caribbean"}, {"Mediterránea", "Mediterranean"},
      {"Peruana", "Peruvian"}, {"Rusa", "Russian"}, {"Alemana", "German"}, {"India", "Indian"},
      {"Tailandesa", "Thai"}, {"Vasca", "Basque"}, {"Asturiana", "Asturian"},
      {"Argentina", "Argentinian"}, {"Brasileña", "Brazilian"}, {"Griega", "Greek"},
      {"Turca", "Turkish"}, {"Coreana", "Korean"}, {"Vietnamita", "Vietnamese"},
      {"Libanesa", "Lebanese"}, {"Marroquí", "Moroccan"}, {"Cocina de autor", "Signature cooking"},
      {"Tapas", "Tapas"}, {"Bar de vinos", "Wine bar"}, {"Coctelería", "Cocktail bar"},
      {"Panadería", "Bakery"}, {"Ahumados", "Smokehouse"}, {"Ostionería", "Oyster bar"},
      {"Vegana", "Vegan"}, {"Sin gluten", "Gluten-free"}, {"Cocina de mercado", "Market cooking"}};
  return names;
}

// Five ranks, taken by `lookupOf(priceRanks(), 5, 2)` under ids 2 to 6, the range `realGuide`
// draws each place's `price_rank_id` from.
inline const std::vector<Pair>& priceRanks() {
  static const std::vector<Pair> names = {
      {"Hasta 7 CUC", "Up to 7 CUC"}, {"De 7 a 14 CUC", "7 to 14 CUC"},
      {"De 14 a 21 CUC", "14 to 21 CUC"}, {"De 21 a 29 CUC", "21 to 29 CUC"},
      {"Más de 29 CUC", "Over 29 CUC"}};
  return names;
}

// Eight groups against up to 30 rows (`lookupEntries / 2`), so most large draws repeat names with
// a number; with fewer than 10 lookup entries the table may have 0 to 4 rows, and `realGuide` then
// gives no place a group when it is empty.
inline const std::vector<Pair>& groups() {
  static const std::vector<Pair> names = {
      {"Grupo Habaguanex", "Habaguanex Group"}, {"Cadena Palmares", "Palmares Chain"},
      {"Familia Peña", "Peña Family"}, {"Restaurantes del Puerto", "Harbour Restaurants"},
      {"Casa Miglis", "Miglis House"}, {"Grupo Sabores de Cuba", "Flavours of Cuba Group"},
      {"Cooperativa El Mirador", "El Mirador Cooperative"}, {"Hermanos Díaz", "Díaz Brothers"}};
  return names;
}

// Twelve entries, matching `std::min(12, lookupEntries)`, so service rows never need a number
// after the name.
inline const std::vector<Pair>& services() {
  static const std::vector<Pair> names = {
      {"A domicilio", "Delivery"}, {"Para llevar", "Take away"}, {"Reservaciones", "Reservations"},
      {"Bar", "Bar"}, {"Música en vivo", "Live music"}, {"Desayunos", "Breakfast"},
      {"Abierto 24 horas", "Open 24 hours"}, {"Celebraciones", "Celebrations"},
      {"Menú infantil", "Children's menu"}, {"Catering", "Catering"},
      {"Clases de cocina", "Cooking classes"}, {"Karaoke", "Karaoke"}};
  return names;
}

// Fifteen entries, matching `std::min(15, lookupEntries)`; no row is ever numbered.
inline const std::vector<Pair>& placeOptions() {
  static const std::vector<Pair> names = {
      {"Terraza", "Terrace"}, {"Aire acondicionado", "Air conditioning"},
      {"Vista al mar", "Sea view"}, {"Parqueo", "Parking"}, {"Wifi", "Wi-Fi"},
      {"Acceso para sillas de ruedas", "Wheelchair access"}, {"Jardín", "Garden"},
      {"Azotea", "Rooftop"}, {"Salón privado", "Private room"},
      {"Zona de fumadores", "Smoking area"}, {"Admite mascotas", "Pets welcome"},
      {"Piscina", "Swimming pool"}, {"Vista a la ciudad", "City view"},
      {"Patio colonial", "Colonial courtyard"}, {"Chimenea", "Fireplace"}};
  return names;
}

// Six entries, matching `std::min(6, lookupEntries)`.
inline const std::vector<Pair>& payments() {
  static const std::vector<Pair> names = {
      {"Efectivo", "Cash"}, {"Tarjeta", "Card"}, {"Transferencia", "Bank transfer"},
      {"Divisas", "Foreign currency"}, {"Pago móvil", "Mobile payment"}, {"Cheque", "Cheque"}};
  return names;
}

// Dishes for offer names and menu entries alike; a menu may list the same dish more than once,
// because each entry is drawn on its own.
inline const std::vector<Pair>& dishes() {
  static const std::vector<Pair> names = {
      {"Ropa vieja", "Shredded beef"}, {"Tostones", "Fried plantains"},
      {"Arroz congrí", "Rice with beans"}, {"Langosta enchilada", "Lobster in tomato sauce"},
      {"Flan de calabaza", "Pumpkin flan"}, {"Yuca con mojo", "Cassava with mojo"},
      {"Pargo asado", "Grilled snapper"}, {"Ensalada mixta", "Mixed salad"},
      {"Pudín de pan", "Bread pudding"}, {"Lechón asado", "Roast suckling pig"},
      {"Picadillo a la habanera", "Havana-style minced beef"}, {"Vaca frita", "Crispy beef"},
      {"Camarones al ajillo", "Garlic shrimp"}, {"Pollo a la plancha", "Grilled chicken"},
      {"Potaje de frijoles negros", "Black bean stew"}, {"Ajiaco criollo", "Creole stew"},
      {"Tamal en cazuela", "Corn pudding"}, {"Masitas de cerdo", "Fried pork chunks"},
      {"Croquetas de jamón", "Ham croquettes"}, {"Papas rellenas", "Stuffed potatoes"},
      {"Boniatillo", "Sweet potato pudding"}, {"Arroz con leche", "Rice pudding"},
      {"Helado de coco", "Coconut ice cream"}, {"Mojito", "Mojito"}, {"Daiquirí", "Daiquiri"},
      {"Café cubano", "Cuban coffee"}, {"Jugo de guayaba", "Guava juice"},
      {"Paella de mariscos", "Seafood paella"}, {"Pizza napolitana", "Neapolitan pizza"},
      {"Espaguetis a la boloñesa", "Spaghetti bolognese"}, {"Pescado a la plancha", "Grilled fish"},
      {"Ceviche de pargo", "Snapper ceviche"}, {"Sopa de plátano", "Plantain soup"},
      {"Chicharritas", "Plantain chips"}, {"Bistec de cerdo", "Pork steak"},
      {"Cordero estofado", "Lamb stew"}, {"Pulpo a la gallega", "Galician-style octopus"}};
  return names;
}

// Each menu entry draws its category separately from its dish, so any dish may fall under any
// category.
inline const std::vector<Pair>& categories() {
  static const std::vector<Pair> names = {
      {"Entrantes", "Starters"}, {"Sopas", "Soups"}, {"Ensaladas", "Salads"},
      {"Platos fuertes", "Main courses"}, {"Pescados y mariscos", "Fish and seafood"},
      {"Carnes", "Meat"}, {"Guarniciones", "Side dishes"}, {"Postres", "Desserts"},
      {"Bebidas", "Drinks"}, {"Cócteles", "Cocktails"}};
  return names;
}

inline const std::vector<std::string>& nameHeads() {
  static const std::vector<std::string> words = {
      "Restaurante", "Paladar", "Cafetería", "Bar", "Café", "Casa", "Bodeguita", "Rincón", "Fonda",
      "Mesón", "Taberna", "Pizzería", "Heladería", "Dulcería", "Parrillada", "Marisquería",
      "Ranchón", "Bar-Restaurante", "Cantina", "Bodegón", "Terraza", "Patio", "Jardín", "Mirador",
      "Palacio", "Quinta", "Finca", "Bistró", "Cafetín", "Merendero"};
  return words;
}

inline const std::vector<std::string>& nameWords() {
  static const std::vector<std::string> words = {
      "del Mar", "de la Abuela", "Ángela", "Doña Eutimia", "El Cocinero", "La Guarida",
      "del Puerto", "Habanero", "Colonial", "Azul", "Dorado", "Criollo", "del Sabor", "Tradición",
      "Familiar", "de la Esquina", "Central", "de la Bahía", "La Palma", "La Ceiba", "Tropical",
      "del Caribe", "La Brisa", "El Gallo", "Tío Pepe", "Lola", "Carmen", "Rosa", "Floridita",
      "El Aljibe", "La Moneda", "San Cristóbal", "Los Nardos", "El Templete", "La Catedral",
      "Santy", "Otramanera", "Atelier", "Mamá Inés", "El Chanchullero", "La Vitrola",
      "Dos Hermanos", "El Del Frente", "Río Mar", "La Fontana", "Cocina de Lilliam", "El Idilio",
      "Vistamar", "Starbien", "Decamerón", "Habana 61", "Café Laurent", "Le Chansonnier",
      "El Figaro", "La Mulata del Sabor", "Los Mercaderes", "Ivan Chef Justo", "de Güira",
      "de Doña Inés", "del Malecón", "Peñón", "Añejo", "de San Juan", "Español"};
  return words;
}

// Some streets are numbers or single letters, so addresses such as "Calle 23 nº 5" or "Avenida L
// nº 40" come out too.
inline const std::vector<std::string>& streets() {
  static const std::vector<std::string> words = {
      "Obispo", "San Lázaro", "Línea", "Infanta", "23", "5ta Avenida", "Prado", "Neptuno",
      "San Rafael", "Reina", "Galiano", "Monte", "Zanja", "Belascoaín", "Mercaderes", "Oficios",
      "Cuba", "Aguiar", "Habana", "Compostela", "Amargura", "Empedrado", "Tejadillo", "Chacón",
      "Cuarteles", "Trocadero", "Colón", "Virtudes", "Ánimas", "Concordia", "Lealtad", "Escobar",
      "Gervasio", "Marqués González", "Ayestarán", "Boyeros", "Santa Catalina", "Mayía Rodríguez",
      "Tulipán", "Carlos III", "Paseo", "Calzada", "Malecón", "1ra", "3ra", "7ma", "42", "70", "L",
      "K", "G", "H", "J", "E", "F", "B", "C", "D", "A", "10 de Octubre"};
  return words;
}

// Some words appear more than once ("en", "de", "con", "la", "a"), and `draw.pick` gives those
// repeated words a larger share of the text.
inline const std::vector<std::string>& spanishWords() {
  static const std::vector<std::string> words = {
      "cocina", "tradicional", "cubana", "con", "productos", "del", "día", "y", "atención",
      "familiar", "en", "un", "ambiente", "acogedor", "junto", "al", "mar", "la", "casa",
      "colonial", "restaurada", "ofrece", "platos", "criollos", "mariscos", "frescos", "música",
      "en", "vivo", "los", "fines", "de", "semana", "terraza", "con", "vista", "a", "bahía",
      "recetas", "de", "la", "abuela", "servicio", "esmerado", "precios", "razonables", "carta",
      "de", "vinos", "españoles", "chilenos", "cócteles", "clásicos", "dulces", "caseros",
      "desayunos", "almuerzos", "cenas", "reservas", "recomendadas", "grupos", "celebraciones",
      "patio", "interior", "plantas", "luz", "natural", "barrio", "histórico", "a", "pocos",
      "pasos", "plaza", "catedral", "malecón", "pescado", "langosta", "cerdo", "asado", "leña",
      "horno", "pan", "hecho", "diariamente", "café", "jugos", "naturales", "frutas", "tropicales",
      "especialidad", "chef", "premiado", "menú", "degustación"};
  return words;
}

// Already-capitalised words ("Cuban", "Spain", "Chile") pass through `sentences` unchanged.
inline const std::vector<std::string>& englishWords() {
  static const std::vector<std::string> words = {
      "traditional", "Cuban", "cooking", "with", "fresh", "produce", "and", "family", "service",
      "in", "a", "cosy", "setting", "by", "the", "sea", "restored", "colonial", "house", "offers",
      "creole", "dishes", "seafood", "live", "music", "at", "weekends", "terrace", "view", "of",
      "bay", "grandmother's", "recipes", "attentive", "fair", "prices", "wine", "list", "from",
      "Spain", "Chile", "classic", "cocktails", "homemade", "desserts", "breakfast", "lunch",
      "dinner", "booking", "recommended", "groups", "celebrations", "courtyard", "plants",
      "daylight", "historic", "district", "few", "steps", "square", "cathedral", "seafront", "fish",
      "lobster", "pork", "roasted", "over", "wood", "oven", "bread", "baked", "daily", "coffee",
      "juices", "tropical", "fruit", "speciality", "award-winning", "chef", "tasting", "menu"};
  return words;
}
// clang-format on

// Sentences of the language's words, about `bytes` long (cut at a word); empty for 0.
inline std::string sentences(Draw& draw, size_t bytes, bool english) {
  // Every call takes draws from `draw`, so any draw added, removed or moved here changes every
  // value drawn after it from the same seed, and with them every guide that follows.
  const std::vector<std::string>& pool = english ? englishWords() : spanishWords();
  std::string text;
  size_t inSentence = 0;
  // Stops at the first word that brings the text to `bytes` or past it, so a result can run over
  // `bytes` by one word and a period; `size()` counts UTF-8 bytes, so "día" counts as 4. For 0 the
  // loop never runs and the text stays empty.
  while (text.size() < bytes) {
    std::string word = draw.pick(pool);
    // Capitalises a sentence's first word by ASCII shift only; a word starting with a byte outside
    // 'a' to 'z' stays as it is.
    if (inSentence == 0 && !word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] -= 32;
    if (!text.empty()) text += ' ';
    text += word;
    // A fresh bound from 6 to 18 is drawn after each word, and the sentence ends at the first word
    // whose count reaches it: never under 6 words, and always by the 18th.
    if (++inSentence >= static_cast<size_t>(draw.between(6, 18))) {
      text += '.';
      inSentence = 0;
    }
  }
  // Ends the text as a sentence when the loop stopped in mid-sentence.
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// A head and a word, such as "Fonda del Mar", now and then with a second word and a number: "Fonda
// del Mar La Ceiba 12". Names may repeat across places.
inline std::string placeName(Draw& draw) {
  std::string name = draw.pick(nameHeads()) + " " + draw.pick(nameWords());
  if (draw.percent(25)) name += " " + draw.pick(nameWords());
  if (draw.percent(20)) name += " " + std::to_string(draw.between(1, 1900));
  return name;
}

inline std::string address(Draw& draw) {
  // The empty kind makes addresses that start with the street name itself.
  const std::string kind = draw.pick(std::vector<std::string>{"Calle", "Avenida", "Calzada", ""});
  std::string text = (kind.empty() ? "" : kind + " ") + draw.pick(streets()) + " nº " +
                     std::to_string(draw.between(1, 1200));
  // A cross-street part such as ", entre Prado y Monte"; both streets are drawn separately.
  if (draw.percent(70)) text += ", entre " + draw.pick(streets()) + " y " + draw.pick(streets());
  if (draw.percent(40)) text += ", " + draw.pick(townWords());
  if (draw.percent(10)) text += ", apartamento " + std::to_string(draw.between(1, 40));
  return text;
}

// Three forms, one drawn for each phone; none contains a comma, so the comma-joined list
// `realGuide` builds splits back into whole numbers.
inline std::string phone(Draw& draw) {
  switch (draw.below(3)) {
    case 0:
      // Gives "+53 7 8" and six digits, such as "+53 7 8123456".
      return "+53 7 8" + std::to_string(draw.between(100000, 999999));
    case 1:
      return "+53 5" + std::to_string(draw.between(1000000, 9999999));
    default:
      return "(7) " + std::to_string(draw.between(2000000, 8999999));
  }
}

inline std::string hours(Draw& draw, bool english) {
  // Opening on the hour from 7 to 13, closing from 20:00 to 23:30 in half hours; the dash between
  // is an en dash, three bytes in UTF-8.
  const std::string open = std::to_string(draw.between(7, 13)) + ":00";
  const std::string close =
      std::to_string(draw.between(20, 23)) + ":" + (draw.percent(50) ? "00" : "30");
  std::string text = english ? "Monday to Sunday, " + open + " – " + close
                             : "Lunes a domingo, " + open + " – " + close;
  // The closing note has no final period, unlike `sentences` text.
  if (draw.percent(30))
    text += english ? ". Closed on public holidays and on the first Monday of each month"
                    : ". Cerrado los días feriados y el primer lunes de cada mes";
  return text;
}

inline std::string email(Draw& draw) {
  return draw.pick(std::vector<std::string>{"reservas", "info", "contacto", "paladar"}) +
         std::to_string(draw.between(1, 9999)) + "@" +
         draw.pick(std::vector<std::string>{"nauta.cu", "gmail.com", "ejemplo.cu"});
}

// `drawOffer` calls this once for Spanish and once for English, drawing a form each time, so the
// two names of an offer may use different forms.
inline std::string offerName(Draw& draw, const std::string& dish, bool english) {
  // The empty last form leaves the bare dish name as the offer's name.
  const std::vector<std::string> forms =
      english ? std::vector<std::string>{"Half-price ", "Two for one: ", "Today: ", ""}
              : std::vector<std::string>{"A mitad de precio: ", "Dos por uno: ", "Hoy: ", ""};
  return draw.pick(forms) + dish;
}

}  // namespace real_guide::words
