#include <gtest/gtest.h>

#include "CardFixture.h"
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

}  // namespace
