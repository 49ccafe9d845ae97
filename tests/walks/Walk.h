// The oracle of the answers: a seeded random walk of commands over the `zarbuto` program, each
// answer compared with the screen once everything has settled.
//
// A walk starts the program of this build in a fresh data container, on the sample guide or a
// synthetic guide of a few thousand places (made at run time by the guide builder's library),
// optionally with an update server on 127.0.0.1 (cpp-httplib in this process) that publishes a
// newer guide and the patch to it, quickly or a byte at a time, or that serves the guide itself
// to a phone without one (the walkthrough's download). The seed chooses the guide, the server
// and every command: each command is drawn from what the last answer shows (its buttons, rows,
// tabs, bar icons, fields, the map's pins), with a few of the other commands a person types
// (back, swipe, wait, zoom, pin by name, network off and on).
//
// - A script (`--script`, the manual clock): after each command the walk lets two seconds pass
//   (`wait 2`); the answer must show the same screen as that wait's answer, unless it said work
//   was still coming.
// - Typed (on the real clock, through pipes, as a person's terminal): after some commands the
//   next comes at once, after the others the walk waits (`wait 1`, until two answers in a row
//   agree and say nothing is still coming) and compares. An answer that says nothing is still
//   coming must show the settled screen (what work that is no part of any answer changes — an
//   update's progress, an info screen's state — aside); one that names a list, a search or the
//   map's pins as still coming must show that screen's loading state (a spinner), or else the
//   screen the work brings, never the one from before it; a refusal that
//   says something is not there must still refuse once the screen has settled, and one "for
//   now" must not refuse for now again then.
// Findings name the step, the command and the answers; the walk goes on after one (a step whose
// program ended, or that gave no answer in two minutes, ends it).
// Thread contract: one walk per thread; a walk runs one program at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace walk {

enum class Way { script, typed };
enum class Guide { sample, synthetic };
enum class Server {
  none,      // nothing listens where the app looks for updates
  patch,     // a newer guide and its patch, served at once
  slow,      // the same, the patch's archive a byte every few milliseconds
  download,  // the app starts without a guide; the server has the sample guide whole
};

struct WalkPlan {
  uint64_t seed = 1;
  Way way = Way::script;
  Guide guide = Guide::sample;
  Server server = Server::none;
  int commands = 24;
};

// The plan a seed gives for a way: the guide, the server and the length of its walk.
WalkPlan planOf(uint64_t seed, Way way);

struct Finding {
  int step = 0;  // the command's number in the walk, from 1
  std::string command;
  std::string kind;  // "differs from the settled screen", "refused as missing", …
  std::string detail;
};

struct WalkResult {
  WalkPlan plan;
  std::vector<std::string> commands;  // in order, as typed
  std::vector<Finding> findings;
  std::string error;  // set when the walk could not run to its end (no answer, program ended)
  // Typed: each answer's time but a wait's, with its command (not judged).
  std::vector<std::pair<std::string, double>> answerSeconds;

  bool passed() const { return findings.empty() && error.empty(); }
  // The plan, the commands and every finding, for a person to read and rerun.
  std::string report() const;
};

// Runs the walk with the programs of this build.
WalkResult runWalk(const WalkPlan& plan);

// A name for the plan: "seed 17 typed sample patch".
std::string describe(const WalkPlan& plan);

}  // namespace walk
