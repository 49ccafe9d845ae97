#include <gtest/gtest.h>

#include "CardFixture.h"
#include "card/PlaceNote.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UserInput.h"

namespace {

using card_test::CardTest;
using platform::NSUserDefaults;
using platform::UserInput;
using T = LugaresCellType;

class NoteTest : public CardTest {
 protected:
  std::shared_ptr<platform::UITextView> noteOf(LugarTableViewController& card) {
    return cellOf(card, T::notes)->viewWithTagAs<platform::UITextView>(3);
  }
  bool placeholderShows(LugarTableViewController& card) {
    return !cellOf(card, T::notes)->viewWithTag(2)->isHidden();
  }
  std::optional<std::string> stored(const std::string& key) {
    return NSUserDefaults::standardUserDefaults().stringForKey(key);
  }
  // The alert the card shows: "title | message | actions", or "" for none.
  static std::string alertOf(LugarTableViewController& card) {
    auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(presented(card));
    if (!alert) return "";
    std::string text = alert->title().value_or("") + " | " + alert->message().value_or("");
    for (const auto& action : alert->actions()) text += " | " + action->title().value_or("");
    return text;
  }
  static std::shared_ptr<platform::UIViewController> presented(LugarTableViewController& card) {
    if (auto shown = card.presentedViewController()) return shown;
    return card.navigationController()->presentedViewController();
  }
  // Pastes the text into the place's note and ends editing.
  void writeNote(LugarTableViewController& card, const std::string& text) {
    auto note = noteOf(card);
    UserInput::tap(*note);
    note->setText("");
    UserInput::pasteText(*note, text);
    note->resignFirstResponder();
    settle();  // an alert, if any, has risen
  }
};

TEST_F(NoteTest, TheReturnKeyEndsEditingAndTheNoteIsStoredOnlyThen) {
  auto card = openCard(100);
  auto note = noteOf(*card);
  UserInput::tap(*note);
  EXPECT_FALSE(placeholderShows(*card));
  UserInput::typeText(*note, "Pedir mesa");
  EXPECT_FALSE(stored("notes_100")) << "nothing is stored while typing";
  UserInput::pressReturn(*note);
  EXPECT_FALSE(note->isEditing());
  EXPECT_EQ(note->text(), "Pedir mesa") << "no line feed";
  EXPECT_EQ(stored("notes_100"), "Pedir mesa");
  EXPECT_FALSE(placeholderShows(*card));
}

TEST_F(NoteTest, APastedTextKeepsItsLinesAndAnEmptiedNoteIsStoredEmpty) {
  auto card = openCard(100);
  auto note = noteOf(*card);
  UserInput::pasteText(*note, "una\ndos");
  note->resignFirstResponder();
  EXPECT_EQ(stored("notes_100"), "una\ndos");
  UserInput::tap(*note);
  note->setText("");
  note->resignFirstResponder();
  EXPECT_TRUE(placeholderShows(*card));
  EXPECT_EQ(stored("notes_100"), "") << "the key stays";
}

TEST_F(NoteTest, EachPlaceKeepsItsOwnNoteAcrossCardsAndRestarts) {
  auto pepe = openCard(100);
  UserInput::typeText(*noteOf(*pepe), "buena");
  UserInput::pressReturn(*noteOf(*pepe));
  auto bodeguita = openCard(101);
  UserInput::typeText(*noteOf(*bodeguita), "cerrada");
  UserInput::pressReturn(*noteOf(*bodeguita));
  NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
  EXPECT_EQ(noteOf(*openCard(100))->text(), "buena");
  EXPECT_EQ(noteOf(*openCard(101))->text(), "cerrada");
  EXPECT_TRUE(placeholderShows(*openCard(102)));
}

// A note has no length a person meets: one at the bound is kept whole. Past it, or past what
// the settings file may hold, the note is refused before anything is written, the person is
// told why in their language, and the note saved before stays.
TEST_F(NoteTest, ANoteTooLargeToKeepIsRefusedAndSaidAndTheOneSavedBeforeStays) {
  const size_t bound = place_note::kMaxNoteLength;
  auto card = openCard(100);
  writeNote(*card, "Pedir mesa");
  const std::string atBound(bound, '&');  // the longest a note may be, five bytes a character
  writeNote(*card, atBound);
  EXPECT_EQ(alertOf(*card), "");
  EXPECT_TRUE(stored("notes_100") == atBound);

  struct Case {
    const char* language;
    std::string text;
    std::string alert;
  };
  const std::string over(bound + 1, 'x');
  const std::string refusedEn =
      "The note was not saved | A note holds at most a million characters. Shorten it and end "
      "editing again to save it; the note saved before is kept. | OK";
  const std::string astral = "\U0001F37D";  // two units of the text view's count
  const Case cases[] = {
      {"en", over, refusedEn},
      {"es", over,
       "La nota no se ha guardado | Una nota admite como máximo un millón de caracteres. "
       "Acórtala y termina de editar otra vez para guardarla; se conserva la nota guardada "
       "antes. | Aceptar"},
      {"en", std::string(bound - 2, 'y') + astral, ""},
      {"en", std::string(bound - 1, 'y') + astral, refusedEn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    platform::Localization::shared().setCurrentLanguage(c.language);
    writeNote(*card, "Pedir mesa");
    writeNote(*card, c.text);
    EXPECT_EQ(alertOf(*card), c.alert);
    EXPECT_TRUE(stored("notes_100") == (c.alert.empty() ? c.text : "Pedir mesa"));
    EXPECT_TRUE(noteOf(*card)->text() == c.text) << "the text stays to be shortened";
    if (auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(presented(*card))) {
      UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
      settle();
    }
  }

  // Notes that fill the settings file: the next one, short enough, finds no room.
  platform::Localization::shared().setCurrentLanguage("en");
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  for (int64_t rid = 1000;; ++rid) {
    const std::string key = "notes_" + std::to_string(rid);
    defaults.setString(key, atBound);
    if (!stored(key)) break;
  }
  writeNote(*card, std::string(bound, '<'));
  EXPECT_EQ(alertOf(*card),
            "The note was not saved | Your notes fill the room the app keeps for its settings. "
            "Shorten this note or empty others to save it; the note saved before is kept. | OK");
  EXPECT_EQ(stored("notes_100"), "Pedir mesa");
  NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
  EXPECT_EQ(stored("notes_100"), "Pedir mesa");
  EXPECT_TRUE(stored("notes_1000") == atBound);
}

}  // namespace
