// The checker's report as text for people and as JSON for scripts; both hold the same facts.
#pragma once

#include <string>

#include "checker/check.h"

namespace fw::checker {

std::string TextReport(const Report& report);

// One JSON object: "folder", "archive" (null, or {"root": the issue root in it}), "start_page",
// "sections", "playlist", "problems". Names that are not valid UTF-8 are given with their stray
// bytes read as Windows-1252.
std::string JsonReport(const Report& report);

// What changed in the problems from one check to the next, in one line: "+1 problem,
// -2 problems", or "no change in the problems". A problem is the same when its kind, file
// and reason are.
std::string ProblemChange(const std::vector<Problem>& before, const std::vector<Problem>& after);

// One problem as the report lists it: "file: reason; error box: "text"".
std::string ProblemLine(const Problem& problem);

// What changed from one check to the next, for a terminal: each problem that came on a
// line of its own after "+ ", each that went after "- ", then the total and the change
// ("Problems: 3 (+1 problem, -1 problem)").
std::string ChangeLines(const std::vector<Problem>& before, const std::vector<Problem>& after);

}  // namespace fw::checker
