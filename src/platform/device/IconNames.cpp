/*
 * Keeps one process-wide icon font (its face, its glyphs in the given order, and a map from each
 * glyph's UTF-8 character to its name) and rewrites text shown in that face so that each known
 * glyph reads as "[name]". installed() creates this table on first use, and the reset hook empties
 * it. setIconFont replaces the whole table. readableText cuts text into UTF-8 sequences and looks
 * up each one, reading each attributed run in its own font or in the default.
 */
#include "platform/device/IconNames.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct IconFontNames {
  std::string face;
  std::vector<IconGlyph> glyphs;
  std::map<std::string, std::string> names;  // glyph -> name
};

IconFontNames& installed() {
  static IconFontNames font;
  static std::once_flag once;
  // call_once registers the reset hook on the first call only, however often installed() runs.
  std::call_once(once, [] { addResetHook([] { font = IconFontNames{}; }); });
  return font;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a byte that starts none).
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // For example, a lead byte of 0xE2 gives 3 and 0xF8 gives 1.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Appends `text` as a person reads it in `font`.
void appendReadable(std::string& out, const std::string& text, const UIFont& font) {
  const IconFontNames& icons = installed();
  // With an empty face no font matches, so before setIconFont every character reads as itself.
  if (icons.face.empty() || font.name() != icons.face) {
    out += text;
    return;
  }
  for (size_t at = 0; at < text.size();) {
    // min clamps a sequence cut short by the end of text: a lone final 0xE2 takes length 1.
    const size_t length =
        std::min(sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::string character = text.substr(at, length);
    auto name = icons.names.find(character);
    out += name == icons.names.end() ? character : "[" + name->second + "]";
    at += length;
  }
}

}  // namespace

void setIconFont(std::string face, std::vector<IconGlyph> glyphs) {
  IconFontNames& icons = installed();
  icons.face = std::move(face);
  icons.names.clear();
  // A glyph given twice maps to its last name, while glyphs keeps both entries.
  for (const IconGlyph& glyph : glyphs) icons.names[glyph.glyph] = glyph.name;
  icons.glyphs = std::move(glyphs);
}

const std::vector<IconGlyph>& iconGlyphs() {
  return installed().glyphs;
}

std::string readableText(const std::string& text, const UIFont& font) {
  std::string out;
  appendReadable(out, text, font);
  return out;
}

std::string readableText(const NSAttributedString& text, const UIFont& defaultFont) {
  std::string out;
  for (const NSAttributedString::Run& run : text.runs())
    appendReadable(out, run.text, run.attributes.font.value_or(defaultFont));
  return out;
}

}  // namespace platform
