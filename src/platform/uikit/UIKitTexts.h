// The texts the platform's own controls show: the edit button's "Edit" and "Done", a row's
// "Delete" button and the back button of a screen without a title.
//
// As on the platform they follow the device's language, not the app's own language setting:
// the language is the first of the device's preferred languages that the app's bundle is
// localised in (Localization::defaultLanguage), English otherwise. The stand-in knows them in
// English and Spanish, the languages of the app's bundle; any other language reads English.
// Thread contract: any thread.
#pragma once

#include <string>

namespace platform {

enum class UIKitText { edit, done, deleteRow, back };

std::string uikitText(UIKitText text);

}  // namespace platform
