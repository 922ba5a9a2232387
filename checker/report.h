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

}  // namespace fw::checker
