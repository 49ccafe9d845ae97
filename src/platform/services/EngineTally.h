// What the engine has done for the statements run through the database wrapper in this process:
// the steps of its virtual machine and the rows the queries yielded.
//
// A count of work, not of time: the same statements on the same guide give the same figures on
// any machine, at any load. Each statement's steps are added when its user is done with it (it
// goes back to its connection, kept or finalised), its rows as they come. Statements that do
// not go through the wrapper (the side index's inserts, a patch's own statements) are not
// counted. The program prints the figures as it ends when asked (--tally), so that a test can
// weigh what a launch or a card costs.
// Thread contract: any thread; the figures only grow.
#pragma once

#include <cstdint>

struct sqlite3_stmt;

namespace platform {

struct EngineTally {
  uint64_t steps = 0;  // steps of the engine's virtual machine
  uint64_t rows = 0;   // rows yielded to the queries' users
};

// The figures so far.
EngineTally engineTally();

namespace detail {
// Adds the steps the statement made since it was last counted (and starts its count again).
void tallyStatement(sqlite3_stmt* statement);
// Adds one row yielded.
void tallyRow();
}  // namespace detail

}  // namespace platform
