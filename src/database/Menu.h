// A place's menu: its description and its sections by dish category, built fresh by every
// menu query and owned by the caller (shared by whoever holds it).
// Thread contract: the query fills it before handing it out; afterwards treat it as read-only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One section of a menu: the category and its dishes (name, price), cheapest first.
class MenuSection final {
 public:
  std::string name;
  std::vector<std::pair<std::string, double>> entries;

  // Console form naming the class and its fields, for diagnostics only.
  std::string description() const;
};

class Menu final {
 public:
  std::string desc;
  std::vector<std::shared_ptr<MenuSection>> sections;  // in the order of their categories

  // Console form naming the class and its fields, for diagnostics only.
  std::string description() const;
};
