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
// Texts live in blocks of 1 MiB, filled in turn and never moved (a text longer than a block gets
// one of its own), and each date text once (a guide's offers share few dates); the dates are read
// into days by the caller at query time, as the statement's are. The table is built an offer at a
// time (Builder), so a guide's offers are held once as the table holds them, never first as a
// list of their own nor in a buffer grown by copies: a guide of 200,000 places and half a million
// offers held its offers' texts four times over at the peak of the read.
// Thread contract: immutable once built; any thread. Building is a pure function of its input; a
// Builder is used by one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class OfferTable final {
 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Text {
    uint32_t block = 0;  // into Texts::blocks
    uint32_t begin = 0;  // into the block
    uint32_t size = 0;
  };
  // Texts in blocks that are filled in turn and never grow past what they were made with.
  struct Texts {
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    std::vector<std::string> blocks;
    Text add(std::string_view text);
    std::string_view view(Text text) const {
      return std::string_view(blocks[text.block]).substr(text.begin, text.size);
    }
  };
  struct Row {
    int64_t rid = 0;
    std::optional<int64_t> municipality;
    double price = 0;
    Text name, nameEn, description, descriptionEn;
    uint32_t validFrom = kNone;  // into dates_; kNone: NULL
    uint32_t validTo = kNone;
  };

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

  // Takes the offers as the guide gives them, in the order of their rows, and makes the table:
  // ordered by place (stably: a place's offers keep their rows' order) and indexed by
  // municipality.
  class Builder final {
   public:
    // Copies what the table keeps of `offer`.
    void add(const Source& offer);
    OfferTable finish() &&;

   private:
    std::vector<Row> rows_;
    Texts texts_;
    std::vector<std::string> dates_;
    std::unordered_map<std::string, uint32_t> dateIndex_;
  };

  // `offers` in the order of the offers statement (by place, then the offer's row): the table a
  // Builder given them makes.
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
  OfferTable() = default;

  std::vector<Row> rows_;  // ascending by place, then row
  Texts texts_;
  std::vector<std::string> dates_;
  std::unordered_map<int64_t, std::vector<uint32_t>> byMunicipality_;  // rows, ascending
};
