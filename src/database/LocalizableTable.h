// The names of one lookup table of the guide (price ranks, cuisines, …) in one language.
// Each name is held once (LookupName.h): values that keep a name share it.
//
// Loads itself on first use: "SELECT id,name_en,name FROM `<table>`", taking `name` when the
// language is exactly "es" and `name_en` otherwise; a NULL name leaves the identifier out.
// Every language assignment drops what was loaded. Loading runs a block on the guide
// connection, so it must never be started from inside a block on that connection: queries that
// look names up inside a block load the table first and then use loadedName().
// Thread contract: no lock of its own; the database object uses it under its exclusion.
// Ownership: shares the guide connection with the database object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "database/LookupName.h"
#include "platform/services/Database.h"

class LocalizableTable final {
 public:
  explicit LocalizableTable(std::string tableName) : tableName_(std::move(tableName)) {}

  // Stores the language and drops the loaded names (also when the language is the same).
  void setLang(std::string code) {
    lang_ = std::move(code);
    contents_.clear();
  }
  const std::string& lang() const { return lang_; }

  // The connection to load from (none: nothing loads).
  void setDbq(std::shared_ptr<platform::DatabaseQueue> dbq) { dbq_ = std::move(dbq); }

  // Loads the names when none are loaded and a connection is attached.
  void load();

  // The name of an identifier, loading first when nothing is loaded; nothing for an identifier
  // the table does not hold, for a NULL name, or without a connection. The shared form refers to
  // the table's own text.
  std::optional<std::string> name(int64_t id);
  std::optional<LookupName> sharedName(int64_t id);

  // The name of an identifier from what is loaded; never loads (safe inside a block).
  std::optional<std::string> loadedName(int64_t id) const;

  // The loaded names (copies); empty until loaded.
  std::map<int64_t, std::string> contents() const;
  bool empty() const { return contents_.empty(); }
  const std::string& tableName() const { return tableName_; }

 private:
  const std::string tableName_;
  std::map<int64_t, LookupName> contents_;
  std::shared_ptr<platform::DatabaseQueue> dbq_;
  std::string lang_;
};
