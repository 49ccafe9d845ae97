// Decides, attempt by attempt, when a guide file that a person copies into Documents (through
// file sharing) may be opened, and says why one is not taken.
//
// A copy takes a while and a file being copied is already there, incomplete. So a candidate
// file (Restaurants::isCandidateName) is opened only once the candidate files and their sizes
// are the same on two attempts in a row, and then only when the database object can open the
// newest of them throughout ("PRAGMA quick_check" too, Restaurants::openCheckedThroughout);
// older guides are deleted only after that (the database object's rule). A stable file that
// does not open is refused with its reason: it is incomplete or damaged (it reads with the key
// but is cut short or damaged inside, or it is empty or ends inside a page), or it is whole
// but does not read with the guide key (another key, or no guide at all)
// (Restaurants::whyUnreadable). Without a candidate, a file in Documents under a name the app
// does not take is named, so that the person can rename it. Attempts go on after a refusal.
// Thread contract: one thread (the main thread: the database object is used from there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Restaurants;

class CopyInWatch final {
 public:
  enum class Status {
    waiting,     // no file in Documents
    misnamed,    // no candidate file, but a file under a name the app does not take
    arriving,    // a candidate file is new or its size changed since the last attempt
    opened,      // the database object opened a guide
    unreadable,  // the newest file is whole but does not read with the guide key
    damaged,     // the newest file is incomplete, or reads but does not open throughout
  };
  struct Outcome {
    Status status = Status::waiting;
    std::string file;  // the file the status is about (its name in Documents)

    bool operator==(const Outcome&) const = default;
  };

  // One attempt; the database object must not be ready yet.
  Outcome attempt(Restaurants& restaurants);

  // "waiting", "misnamed guide.db", "arriving zarbuto-1.db", "opened", "unreadable x.zbq",
  // "damaged zarbuto-1.db".
  static std::string toString(const Outcome& outcome);

 private:
  struct File {
    std::string name;
    uint64_t size = 0;
    bool operator==(const File&) const = default;
  };
  static std::vector<File> candidates();
  // The first file of Documents (by name) that is no candidate, or "" when there is none.
  static std::string otherFile();

  std::vector<File> last_;
};
