/*
 * Compares optional texts: two absent ones are equal, and an absent text differs from, and comes
 * before, any present one.
 */
#include "database/TextOrder.h"

bool optionalTextDiffers(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a && !b) return false;
  if (!a || !b) return true;
  return *a != *b;
}

bool optionalTextLess(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!b) return false;
  if (!a) return true;
  return textLess(*a, *b);
}
