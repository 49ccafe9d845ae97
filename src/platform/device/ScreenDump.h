// The visible screen as text: what a person sees, one element a line, for the program's
// output and for tests to compare.
//
// First line: "window" with the class and title of the window's root controller (and
// "status bar light" when the status bar shows light content). Then, in reading and stacking
// order, each visible element of ScreenElements.h, indented two spaces per nesting of screens:
//   screen BuscarViewController "Buscar"
//   nav "Buscar" back "Atrás" left "a" right "d" (disabled items say so), with the bar's colour
//     when its background picture is of one colour (nav "Casa" [bar black at 30%]); an item with a
//     view of its own says how it looks: right "x" (on white), right spinner spinning; spaces
//     between items are left out; an item tinted other than white says its colour:
//     right "d" (tinted #94cf3c)
//   label "Madrid"
//   button "Filtros" / button [icon] disabled selected
//   switch on / progress 50% / spinner spinning
//   table, then index "#" "A" "C" (its section index; "(dimmed)" while dimmed), section "A"
//     and row [0,1] "Asador" "Calle Mayor 1" selected
//   a row's accessory and what it holds on its line: row [0,2] "Matanzas" checkmark,
//     row [0,4] "Show closed places" switch off, row [0,0] "Casa Pepe" button "Call",
//     row [0,3] "Province" "1" minus button "Delete" (an editing row and its Delete button)
//   … 4 rows above / … 6 more rows below (rows outside the table's visible area)
//   … more below (a scroll view's content beyond its edges)
//   alert "Title" "Message" with action "OK" lines
//   composer to "600000000" "body"
//   map 21.350000,-79.370000 zoom 5.1: 38 pins, 30 in view, you at 23.1…,-82.4… then the
//     map's picture (MapPicture.h) and its key, one level in; then its open callout:
//     callout "Casa Pepe" "Calle 100" picture button "O"
//   menu "Copy" (the edit menu over the screen)
//   field "Buscar lugares" placeholder editing (a text field, also in a navigation bar)
// Last, when the general pasteboard holds text: pasteboard "7830 1234".
// Texts are quoted in debug form (quotes, backslashes and line breaks escaped), so the dump
// stays one line per element whatever the texts hold. "no window" when there is no key window.
// Thread contract: main thread only.
#pragma once

#include <string>

#include "platform/uikit/UIWindow.h"

namespace platform {

// The key window's screen.
std::string dumpScreen();
std::string dumpScreen(UIWindow& window);

}  // namespace platform
