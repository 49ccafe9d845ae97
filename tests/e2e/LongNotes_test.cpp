// A person's note on a card, as long as a person may make it: a note at the length bound is
// saved, kept and shown after a relaunch; a longer one (the 2,200,000 characters that once made
// the settings unreadable at the next launch) is refused before anything is written and the
// person is told so in their language, while My places and the note saved before outlive the
// relaunch. The characters are ones the settings file writes at four or five bytes each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/ZarbutoProgram.h"

namespace {

// The longest note the card keeps (place_note::kMaxNoteLength), as a person learns it: "a
// million characters".
constexpr size_t kMaxNoteLength = 1'000'000;

using testing::HasSubstr;
using testing::Not;

class LongNotesTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(LongNotesTest, ANoteAtTheLengthBoundIsSavedKeptAndShownAfterARelaunch) {
  const std::string note(kMaxNoteLength, '&');
  const std::string openCard = "tap Places\ntap Bodegón 1830\nswipe up\n";
  const auto run = runScript(openCard + "type " + note + "\nreturn\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  const std::string typed = "typed \"" + note + "\" into text view \"\" (" +
                            std::to_string(note.size()) + " characters accepted)";
  EXPECT_TRUE(run.step(3).answer == typed) << "the whole note is taken";
  EXPECT_THAT(run.step(4).screen, Not(HasSubstr("alert ")));

  const auto again = runScript(openCard);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_TRUE(again.step(2).screen.find("row [0,11] text \"" + note + "\"\n") != std::string::npos)
      << "the whole note is shown";
  EXPECT_THAT(again.result.err, Not(HasSubstr("set aside")));
}

TEST_F(LongNotesTest, ANoteTooLongToKeepIsRefusedAndSaidAndNothingStoredIsLost) {
  const std::string openCard = "tap Lugares\ntap Bodegón 1830\nswipe up\n";
  const std::vector<std::string> spanish = {"--language", "es"};
  const auto run = runScript(openCard +
                                 "type Mesa junto a la ventana\n"
                                 "return\n"
                                 "tap Añadir a mis lugares\n"
                                 "tap Favorito\n"
                                 "tap Hecho\n"
                                 "tap Mesa junto a la ventana\n"  // typing goes on after it
                                 "type " +
                                 std::string(2'200'000, '<') +
                                 "\n"
                                 "return\n"
                                 "alert Aceptar\n",
                             spanish);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(10).screen,
              HasSubstr("alert \"La nota no se ha guardado\" \"Una nota admite como máximo un "
                        "millón de caracteres. Acórtala y termina de editar otra vez para "
                        "guardarla; se conserva la nota guardada antes.\"\n"
                        "  action \"Aceptar\"\n"));
  EXPECT_THAT(run.step(11).screen, Not(HasSubstr("alert ")));

  // The next launch reads the settings whole: the place is in My places, the note is the one
  // saved before.
  const auto again =
      runScript("tap [menu]\ntap Mis lugares\ntap [menu]\ntap Buscar\n" + openCard, spanish);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(1).screen, HasSubstr("segments [\"Favoritos\"]"));
  EXPECT_THAT(again.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(again.step(6).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
  EXPECT_THAT(again.result.err, Not(HasSubstr("set aside")));
}

}  // namespace
