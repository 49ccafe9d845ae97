#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "CardFixture.h"
#include "card/MyPlacesLists.h"
#include "card/PlaceNote.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UserInput.h"
#include "support/SettingsFill.h"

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
  const std::string atBound(bound, '&');  // the longest a note may be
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
}

// Notes never crowd out the other settings: together they take at most their own bound of the
// settings file, and a note that would pass it is refused and said, while My places still fit.
// A note that makes the notes smaller is taken even past the bound (a file an earlier version
// filled). Every other way a note can fail to be stored is said with its own reason.
TEST_F(NoteTest, NotesNeverCrowdOutTheOtherSettingsAndEveryRefusalSaysItsTrueReason) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  // The longest a note may be, and the most it takes in the file: two bytes a character.
  std::string atBound;
  for (size_t i = 0; i < place_note::kMaxNoteLength; ++i) atBound += "é";
  // Notes at the bound, each its own text (an equal text is held once in the file).
  auto notes = [&](int count) {
    for (int i = 0; i < count; ++i)
      defaults.setString("notes_" + std::to_string(1000 + i), char('A' + i) + atBound.substr(2));
  };
  auto card = openCard(100);
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string note;
    std::string alert;  // "" for none: the note is stored
  };
  const Case cases[] = {
      {"the notes together would pass their bound", [&] { notes(6); },  // 12 MB
       atBound,
       "The note was not saved | Your notes together fill the room the app keeps for notes. "
       "Shorten this note or empty others to save it; the note saved before is kept. | OK"},
      {"a shorter note is taken past the bound", [&] { notes(7); },  // 14 MB
       "Mesa 4", ""},
      {"the settings file is full", [&] { test::fillPersonRoom(defaults, "ajeno", 2000); },
       std::string(3000, 'x'),
       "The note was not saved | The app's settings are full. Shorten this note or empty others "
       "to save it; the note saved before is kept. | OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, value] : defaults.persistentDomain()) defaults.removeObjectForKey(key);
    writeNote(*card, "Pedir mesa");
    c.setUp();
    writeNote(*card, c.note);
    EXPECT_EQ(alertOf(*card), c.alert);
    EXPECT_TRUE(stored("notes_100") == (c.alert.empty() ? c.note : "Pedir mesa"));
    if (auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(presented(*card))) {
      UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
      settle();
    }
    if (c.alert.empty()) continue;
    NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
    EXPECT_EQ(stored("notes_100"), "Pedir mesa");
  }

  // Notes at their bound leave My places their room: a list of 250,000 places fits beside them.
  for (const auto& [key, value] : defaults.persistentDomain()) defaults.removeObjectForKey(key);
  notes(5);
  writeNote(*card, atBound);
  EXPECT_EQ(alertOf(*card), "");
  writeNote(*openCard(101), atBound.substr(0, 600'000));
  EXPECT_NE(alertOf(*openCard(101)), "") << "the notes are full";
  EXPECT_GT(defaults.storedBytesOfKeysWithPrefix("notes_"), 12'000'000u);
  std::set<int64_t> many;
  for (int64_t rid = 1; rid <= 250'000; ++rid) many.insert(rid);
  EXPECT_EQ(writeMyPlacesList(defaults, MyPlacesList::favoritos, many),
            NSUserDefaults::SetResult::stored);
  // And so does choosing every cuisine of a guide of 242,000 (the filters as the search screen
  // stores them); the app's own keys still have their room.
  platform::PlistArray cuisines;
  for (int64_t id = 1; id <= 242'000; ++id) cuisines.push_back(id);
  EXPECT_EQ(defaults.setObject("filters",
                               platform::PlistDictionary{{"municipalities", platform::PlistArray{}},
                                                         {"cuisines", cuisines},
                                                         {"prices", platform::PlistArray{}}}),
            NSUserDefaults::SetResult::stored);
  EXPECT_EQ(defaults.setString("full-db-url", "https://updates.example/ios/zarbuto-20170315.db",
                               NSUserDefaults::Room::app),
            NSUserDefaults::SetResult::stored);
  NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
  EXPECT_EQ(readMyPlacesList(defaults, MyPlacesList::favoritos).size(), 250'000u);
  EXPECT_EQ(defaults.dictionaryForKey("filters")->at("cuisines").asArray().size(), 242'000u);
  EXPECT_TRUE(stored("notes_100") == atBound);
}

// A note the settings file cannot be written with is kept while the app runs, and the person
// is told so, not that it was refused.
TEST_F(NoteTest, ANoteTheSettingsCannotBeWrittenWithIsSaid) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  auto card = openCard(100);
  writeNote(*card, "Pedir mesa");
  const std::string path = defaults.filePath();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/in-the-way");  // the rename onto it fails
  writeNote(*card, "Mesa 4");
  EXPECT_EQ(alertOf(*card),
            "The note was not saved | The app could not write its settings to the phone's "
            "storage. The note is kept while the app runs; end editing again to try to save it. "
            "| OK");
  EXPECT_EQ(stored("notes_100"), "Mesa 4");
  std::filesystem::remove_all(path);
}

// A note holds any character a person can type, those the settings file escapes included, and
// shows again exactly after a restart.
TEST_F(NoteTest, ANoteWithControlCharactersIsStoredAndShownExactly) {
  for (const std::string& text :
       {std::string("Line one\vLine two"), std::string("\x01"), std::string("a\x1b[0m\x7f\t")}) {
    writeNote(*openCard(100), text);
    EXPECT_EQ(alertOf(*openCard(100)), "");
    NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
    EXPECT_EQ(noteOf(*openCard(100))->text(), text);
  }
}

// Editing that ends because the card goes away (back, without the return key) cannot be acted
// on: the alert says what became of the note on that place, over what the window shows now.
TEST_F(NoteTest, ANoteRefusedAsTheCardLeavesSaysWhatWasKeptNotWhatToDo) {
  const struct {
    const char* language;
    std::string alert;
  } cases[] = {
      {"en",
       "The note was not saved | Your note on Casa Pepe held more than a million characters, the "
       "most a note holds; the note saved before is kept. | OK"},
      {"es",
       "La nota no se ha guardado | Tu nota sobre Casa Pepe tenía más de un millón de "
       "caracteres, lo máximo que admite una nota; se conserva la nota guardada antes. | "
       "Aceptar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    platform::Localization::shared().setCurrentLanguage(c.language);
    auto card = openCard(100);
    writeNote(*card, "Pedir mesa");
    auto note = noteOf(*card);
    UserInput::tap(*note);
    UserInput::pasteText(*note, std::string(place_note::kMaxNoteLength + 1, 'x'));
    card->navigationController()->popViewControllerAnimated(true);
    settle();
    auto shown =
        std::dynamic_pointer_cast<platform::UIAlertController>(nav_->presentedViewController());
    ASSERT_TRUE(shown);
    std::string text = shown->title().value_or("") + " | " + shown->message().value_or("");
    for (const auto& action : shown->actions()) text += " | " + action->title().value_or("");
    EXPECT_EQ(text, c.alert);
    EXPECT_EQ(stored("notes_100"), "Pedir mesa");
    UserInput::tapAlertAction(*shown, *shown->actions().front()->title());
    settle();
  }
}

}  // namespace
