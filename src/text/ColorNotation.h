// Colours written as text: the notation of style sheets and colour literals in code.
//
// Forms:
// - hexadecimal "#rrggbb" or "#rrggbbaa" (digits in either case; alpha last; the three- and
//   four-digit short forms are not accepted);
// - a colour name of the platform's standard colours (exact, case-sensitive): "black",
//   "darkGray", "lightGray", "white", "gray", "red", "green", "blue", "cyan", "yellow",
//   "magenta", "orange", "purple", "brown", "clear";
// - the functional form "rgb(r,g,b)" / "rgba(r,g,b,a)" with decimal numbers 0…255 (alpha on the
//   same scale), the first match anywhere in the value.
// Components are divided by 255 and never clamped ("rgb(300,0,0)" has red 300/255).
// Thread contract: any thread; the tables are built once, on first use.
#pragma once

#include <optional>
#include <string_view>

#include "platform/uikit/UIColor.h"

// The hexadecimal form only; nothing for any other text. Prints nothing.
std::optional<platform::UIColor> parseHexColor(std::string_view text);

// A style sheet's colour value (untrimmed): a name, the functional form or the hexadecimal form.
// Prints one console line, in quoted debug form, when it returns nothing for a value that is no
// name and begins with neither "rgb" nor "#" ("did not understand color value: " + value), for
// an "rgb" value without a match ("did not understand rgb color value: " + value), or for a
// matched component that does not read as a number ("Error parsing number in " + value).
// A "#" value that does not read gives nothing silently.
std::optional<platform::UIColor> parseColor(std::string_view value);

// The colour of a hexadecimal literal, or opaque black (rgb 0 0 0 1) when it does not read.
// Names and the functional form are not accepted. Never prints.
platform::UIColor initWithHtmlColor(std::string_view text);
