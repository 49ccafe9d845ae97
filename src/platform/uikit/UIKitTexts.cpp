/*
 * Gives a control's built-in text in Spanish when the default language is exactly "es", and in
 * English for any other language.
 */
#include "platform/uikit/UIKitTexts.h"

#include "platform/foundation/Localization.h"

namespace platform {

std::string uikitText(UIKitText text) {
  const bool spanish = Localization::shared().defaultLanguage() == "es";
  switch (text) {
    case UIKitText::edit:
      return spanish ? "Editar" : "Edit";
    case UIKitText::done:
      return spanish ? "OK" : "Done";
    case UIKitText::deleteRow:
      return spanish ? "Eliminar" : "Delete";
    case UIKitText::back:
      return spanish ? "Atrás" : "Back";
  }
  // Reached only for a value outside the enum; gives an empty string.
  return "";
}

}  // namespace platform
