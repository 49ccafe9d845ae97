/*
 * Turns the list from screenElements into a text dump: a header line for the window, then one line
 * per visible element, indented two spaces per depth. lineFor renders a single element on its own.
 * dumpScreen walks the list in order and folds following elements onto the current line by
 * advancing the shared index: segments or tabs of one control, index titles or menu items, a bar's
 * back and bar buttons, and the inRow parts of a row or callout. A map adds its picture lines and
 * key beneath it, and the general pasteboard's text ends the dump.
 */
#include "platform/device/ScreenDump.h"

#include "platform/device/MapPicture.h"
#include "platform/device/ScreenElements.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPasteboard.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;

std::string inQuotes(const std::string& text) {
  return debugForm(text);
}

// An empty note leaves the line unchanged, so no trailing space appears.
std::string withNote(std::string line, const std::string& note) {
  return note.empty() ? line : line + " " + note;
}

std::string lineFor(const ScreenElement& e) {
  switch (e.kind) {
    case Kind::screen: {
      std::string line = "screen " + e.controller->className();
      if (!e.text.empty()) line += " " + inQuotes(e.text);
      return line;
    }
    case Kind::navigationBar:
      return "nav " + inQuotes(e.text) + (e.note.empty() ? "" : " [" + e.note + "]");
    case Kind::backButton:
      return "back " + inQuotes(e.text);
    case Kind::barButton: {
      // note: "left" or "right", then "disabled" when so, then its own view's look; an item
      // without text (a spinner) shows its look alone.
      const auto space = e.note.find(' ');
      // When the note holds only the side, space is npos and substr(0, npos) takes the whole note.
      // For example, note "right disabled on white" gives side "right" and rest "disabled on
      // white".
      const std::string side = e.note.substr(0, space);
      const std::string rest = space == std::string::npos ? "" : e.note.substr(space + 1);
      // For example, an item with empty text and note "right spinner spinning" yields "right
      // spinner spinning".
      if (e.text.empty() && !rest.empty()) return side + " " + rest;
      // With text "d" and rest "disabled on white", this builds right "d" (disabled on white).
      std::string line = side + " " + inQuotes(e.text);
      if (!rest.empty()) line += " (" + rest + ")";
      return line;
    }
    case Kind::label:
      return "label " + inQuotes(e.text);
    case Kind::button:
      return withNote(e.text.empty() ? "button" : "button " + inQuotes(e.text), e.note);
    case Kind::toggle:
      return "switch " + e.note;
    case Kind::progress:
      return "progress " + e.note;
    case Kind::activity:
      return "spinner " + e.note;
    case Kind::table:
      return "table";
    case Kind::section:
      return "section " + inQuotes(e.text);
    case Kind::row: {
      std::string line = "row " + e.indexPath.toString();
      for (auto& t : e.texts) line += " " + inQuotes(t);
      return withNote(line, e.note);
    }
    case Kind::deleteControl:
      return "minus";
    case Kind::deleteConfirmation:
      return "button " + inQuotes(e.text);
    case Kind::offscreen:
      return "\u2026 " + e.text;
    case Kind::alert: {
      std::string line = "alert " + inQuotes(e.text);
      if (!e.note.empty()) line += " " + inQuotes(e.note);
      return line;
    }
    case Kind::alertAction:
      return withNote("action " + inQuotes(e.text), e.note);
    case Kind::composer:
      return "composer to " + inQuotes(e.note) + " " + inQuotes(e.text);
    case Kind::textField:
      return withNote("field " + inQuotes(e.text), e.note);
    case Kind::textView:
      return withNote("text " + inQuotes(e.text), e.note);
    case Kind::map:
      return "map " + e.text + ": " + e.note;
    case Kind::callout: {
      std::string line = "callout " + inQuotes(e.text) + " " + inQuotes(e.caption);
      return withNote(line, e.note);
    }
    case Kind::indexTitle:
    case Kind::menuItem:
      return inQuotes(e.text);
    case Kind::zoomView:
      return e.text + " " + e.note;
    case Kind::shareSheet: {
      std::string line = "share";
      for (auto& t : e.texts) line += " " + inQuotes(t);
      return line;
    }
    case Kind::shareAction:
      return "action " + inQuotes(e.text);
    case Kind::backdrop:
      return e.text;
    case Kind::segment:
    case Kind::tab: {
      // Shown on the line of their control: the selected one in brackets.
      const bool selected = e.note.rfind("selected", 0) == 0;
      std::string item = selected ? "[" + inQuotes(e.text) + "]" : inQuotes(e.text);
      if (e.note.find("disabled") != std::string::npos) item += " (disabled)";
      return item;
    }
  }
  // Reached only for a value outside the enumerators, since every case returns.
  return "";
}

}  // namespace

std::string dumpScreen(UIWindow& window) {
  std::string out = "window";
  if (auto root = window.rootViewController()) {
    out += " " + root->className();
    // A title that is present but empty adds nothing.
    if (root->title() && !root->title()->empty()) out += " " + inQuotes(*root->title());
  }
  if (UIApplication::sharedApplication().statusBarStyle() == UIStatusBarStyle::lightContent) {
    out += " status bar light";
  }
  out += "\n";
  const auto elements = screenElements(window);
  for (size_t i = 0; i < elements.size(); ++i) {
    const ScreenElement& e = elements[i];
    if (!e.visible) continue;
    std::string line = lineFor(e);
    // The element that opens a group is prefixed here, and its followers are appended without a
    // prefix of their own.
    if (e.kind == Kind::segment || e.kind == Kind::tab) {
      // One line per control: "segments" or "tabs", then its items.
      line = std::string(e.kind == Kind::tab ? "tabs " : "segments ") + line;
      // Folding stops at another kind, another view, or index 0, since each of these starts a new
      // control. Two adjacent segmented controls therefore get separate lines.
      while (i + 1 < elements.size() && elements[i + 1].kind == e.kind &&
             elements[i + 1].view == e.view && elements[i + 1].index > 0) {
        line += " " + lineFor(elements[++i]);
      }
    } else if (e.kind == Kind::indexTitle || e.kind == Kind::menuItem) {
      // One line for the index and one for the menu: "index "A" "B"", "menu "Copy"".
      line = std::string(e.kind == Kind::indexTitle ? "index " : "menu ") + line;
      // Here only index 0 separates one run from the next, without a view check.
      while (i + 1 < elements.size() && elements[i + 1].kind == e.kind &&
             elements[i + 1].index > 0) {
        line += " " + lineFor(elements[++i]);
      }
      // Only the first title's note decides the dimmed mark for the whole index line.
      if (e.note == "dimmed") line += " (dimmed)";
    } else if (e.kind == Kind::navigationBar) {
      // The bar's buttons go on its line.
      while (i + 1 < elements.size() && (elements[i + 1].kind == Kind::backButton ||
                                         elements[i + 1].kind == Kind::barButton)) {
        // Every back and bar button directly after the bar joins its line, in list order.
        line += " " + lineFor(elements[++i]);
      }
    } else if (e.kind == Kind::row || e.kind == Kind::callout) {
      // What the row (or callout) holds goes on its line.
      while (i + 1 < elements.size() && elements[i + 1].inRow) line += " " + lineFor(elements[++i]);
    }
    // Indentation comes from the group's first element. For example, depth 2 gives four spaces.
    out += std::string(size_t(e.depth) * 2, ' ') + line + "\n";
    if (e.kind == Kind::map) {
      // The map's picture and its key, under it.
      const std::string indent(size_t(e.depth + 1) * 2, ' ');
      for (const std::string& picture : e.picture) out += indent + picture + "\n";
      out += indent + kMapPictureLegend + "\n";
    }
  }
  // What the last copy left to paste.
  if (auto text = UIPasteboard::generalPasteboard().string(); text && !text->empty()) {
    out += "pasteboard " + inQuotes(*text) + "\n";
  }
  return out;
}

std::string dumpScreen() {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  // Without a key window, the dump is this single line rather than a window header.
  if (!window) return "no window\n";
  return dumpScreen(*window);
}

}  // namespace platform
