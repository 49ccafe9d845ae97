// The offer table: a compact in-memory copy of every offer of the guide that has its place in
// the guide, with what the offers list shows of each (its name and description in both
// languages, price, first and last day of validity as the guide writes them) and its place's
// municipality, so that a province's offers (Restaurants::offers) are answered without a
// statement on the guide: the first load of a province's offers after a guide opens would
// otherwise decrypt a page of the file for nearly every offer.
//
// Read once per opened guide beside the place table (Restaurants::loadPlaceTable, off the main
// thread) and owned by it, so it shares its lifetime: dropped on reload, install and patch,
// never used for a guide other than the one it was read from.
// Rows keep the order of the read (by place, then the offer's row in the guide), which is the
// order of the offers statement; the answers below keep it.
// Texts live in one buffer and each date text once (a guide's offers share few dates); the
// dates are read into days by the caller at query time, as the statement's are.
// Thread contract: immutable once built; any thread. Building is a pure function of its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class OfferTable final {
 public:
  // One offer as the guide holds it, joined to its place.
  struct Source {
    int64_t rid = 0;
    std::optional<int64_t> municipality;  // the place's county_id; nothing when NULL
    std::string name;                     // NULL read as empty, as the list shows it
    std::string nameEn;
    std::string description;
    std::string descriptionEn;
    double price = 0;  // as the engine reads the column (NULL is 0)
    std::optional<std::string> validFrom;
    std::optional<std::string> validTo;
  };

  // `offers` in the order of the offers statement (by place, then the offer's row).
  explicit OfferTable(const std::vector<Source>& offers);

  size_t size() const { return rows_.size(); }
  // Bytes the table holds (rows, texts, dates and the index), for the record.
  size_t memoryBytes() const;

  // The offers of the places of those municipalities, as indices into the table in row order.
  std::vector<uint32_t> ofMunicipalities(const std::vector<int64_t>& municipalities) const;
  // The offers of one place, as indices into the table in row order.
  std::vector<uint32_t> ofPlace(int64_t rid) const;

  int64_t rid(uint32_t index) const { return rows_[index].rid; }
  double price(uint32_t index) const { return rows_[index].price; }
  // The name and description in Spanish (`spanish`) or English.
  std::string_view name(uint32_t index, bool spanish) const;
  std::string_view description(uint32_t index, bool spanish) const;
  // The date texts; nothing where the guide holds NULL.
  std::optional<std::string_view> validFrom(uint32_t index) const;
  std::optional<std::string_view> validTo(uint32_t index) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Text {
    uint32_t begin = 0;  // into text_
    uint32_t size = 0;
  };
  struct Row {
    int64_t rid = 0;
    double price = 0;
    Text name, nameEn, description, descriptionEn;
    uint32_t validFrom = kNone;  // into dates_; kNone: NULL
    uint32_t validTo = kNone;
  };

  Text add(const std::string& text);
  std::string_view view(Text text) const {
    return std::string_view(text_).substr(text.begin, text.size);
  }

  std::vector<Row> rows_;  // ascending by place, then row
  std::string text_;
  std::vector<std::string> dates_;
  std::unordered_map<int64_t, std::vector<uint32_t>> byMunicipality_;  // rows, ascending
};
