/*
 * Renders the result of a check as text or JSON and compares the problem lists of two checks.
 * TextReport and JsonReport each walk a Report from top to bottom, appending to one string; the
 * first passes names through the terminal quoting, the second through Json. ProblemLine gives the
 * wording of one problem to both TextReport and ChangeLines. ProblemChange and ChangeLines rest on
 * More, called once in each direction to find what came and what went.
 */
#include "checker/report.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

#include "browser/gold_font.h"
#include "checker/utf8.h"
#include "platform/quote/quote.h"

namespace fw::checker {
namespace {

// Only exactly 1 takes the singular, so an empty list reads "0 files".
std::string Plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A JSON string; the text is read as the category list reads names, so any bytes give
// valid UTF-8.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char32_t c : browser::CategoryCharacters(text)) {
    if (c == U'"' || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

}  // namespace

// Every name, title and reason goes through the one quoting function: any of them may come
// from a stranger's archive or folder.
std::string TextReport(const Report& report) {
  const auto safe = [](const std::string& text) { return quote::ForTerminal(text); };
  std::string out = report.fromArchive
                        ? "Issue archive: " + safe(report.folder) + "\n" + "Issue root in it: " +
                              (report.archiveRoot.empty() ? "its top" : safe(report.archiveRoot)) +
                              "\n"
                        : "Issue folder: " + safe(report.folder) + "\n";
  out += "Start page: ";
  // A width of 0 stands for a start page that did not load; the height is not asked, here or in
  // JsonReport.
  out += report.startPageWidth > 0 ? "tidewell.png, " + std::to_string(report.startPageWidth) +
                                         "x" + std::to_string(report.startPageHeight) + "\n"
                                   : "does not load\n";
  for (const Section& section : report.sections) {
    out += "\n" + safe(section.name) + " (" + safe(section.folder) + "): ";
    // Ending the line here without a count tells a section that could not be entered from one that
    // was entered and holds "0 categories".
    if (!section.entered) {
      out += "cannot be entered\n";
      continue;
    }
    out += Plural(section.categories.size(), "category", "categories") + "\n";
    for (const Category& category : section.categories) {
      out += "  " + safe(category.name) + " (" + Plural(category.files.size(), "file", "files") +
             ")\n";
      for (const std::string& file : category.files) out += "    " + safe(file) + "\n";
    }
  }
  out += "\nPlaylist: " + Plural(report.playlist.size(), "module", "modules") + "\n";
  for (std::size_t i = 0; i < report.playlist.size(); ++i) {
    const Track& track = report.playlist[i];
    out += "  " + std::to_string(i + 1) + ". " + safe(track.title) + "  [" + safe(track.file) +
           (track.loads ? "" : ", does not load") + "]\n";
  }
  out += "\nProblems: " + std::to_string(report.problems.size()) + "\n";
  for (const Problem& problem : report.problems) out += "  " + ProblemLine(problem) + "\n";
  return out;
}

std::string ProblemLine(const Problem& problem) {
  const auto safe = [](const std::string& text) { return quote::ForTerminal(text); };
  std::string line = safe(problem.file) + ": " + safe(problem.reason);
  if (!problem.box.empty()) line += "; error box: \"" + safe(problem.box) + "\"";
  return line;
}

std::string JsonReport(const Report& report) {
  std::string out = "{\n  \"folder\": " + Json(report.folder) + ",\n";
  out += "  \"archive\": ";
  out += report.fromArchive ? "{\"root\": " + Json(report.archiveRoot) + "}" : "null";
  out += ",\n";
  out += "  \"start_page\": ";
  out += report.startPageWidth > 0
             ? "{\"width\": " + std::to_string(report.startPageWidth) +
                   ", \"height\": " + std::to_string(report.startPageHeight) + "}"
             : "null";
  out += ",\n  \"sections\": [";
  for (std::size_t s = 0; s < report.sections.size(); ++s) {
    const Section& section = report.sections[s];
    // The separator goes before each element but the first, which leaves no trailing comma for a
    // JSON parser to reject. The loops below place theirs the same way.
    out += s ? ",\n" : "\n";
    out += "    {\"name\": " + Json(section.name) + ", \"folder\": " + Json(section.folder) +
           ", \"entered\": " + (section.entered ? "true" : "false") + ", \"categories\": [";
    for (std::size_t c = 0; c < section.categories.size(); ++c) {
      const Category& category = section.categories[c];
      out += c ? ", " : "";
      out += "{\"name\": " + Json(category.name) + ", \"files\": [";
      for (std::size_t f = 0; f < category.files.size(); ++f) {
        out += (f ? ", " : "") + Json(category.files[f]);
      }
      out += "]}";
    }
    out += "]}";
  }
  out += "\n  ],\n  \"playlist\": [";
  for (std::size_t i = 0; i < report.playlist.size(); ++i) {
    const Track& track = report.playlist[i];
    out += i ? ",\n" : "\n";
    out += "    {\"file\": " + Json(track.file) + ", \"title\": " + Json(track.title) +
           ", \"loads\": " + (track.loads ? "true" : "false") + "}";
  }
  out += "\n  ],\n  \"problems\": [";
  for (std::size_t i = 0; i < report.problems.size(); ++i) {
    const Problem& problem = report.problems[i];
    out += i ? ",\n" : "\n";
    // A problem without an error box gets null, not an empty string, so a script can test for it
    // directly.
    out += "    {\"kind\": " + Json(KindName(problem.kind)) + ", \"file\": " + Json(problem.file) +
           ", \"reason\": " + Json(problem.reason) +
           ", \"box\": " + (problem.box.empty() ? "null" : Json(problem.box)) + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

namespace {
// Problems of `from` that `than` does not hold, as often as they are more in `from`, in
// the order of `from`.
std::vector<Problem> More(const std::vector<Problem>& from, const std::vector<Problem>& than) {
  // The zero bytes keep the parts apart: without them file "ab" with reason "c" and file "a" with
  // reason "bc" would give one key. The box is not in the key, so a problem whose box text alone
  // differs counts as unchanged.
  auto key = [](const Problem& p) {
    return std::string(KindName(p.kind)) + '\0' + p.file + '\0' + p.reason;
  };
  std::multiset<std::string> other;
  for (const Problem& p : than) other.insert(key(p));
  std::vector<Problem> more;
  for (const Problem& p : from) {
    // Each match uses up one copy, erased by iterator because erasing by key would remove all
    // equal ones. With A, A, B in `from` and one A in `than`, the first A is cancelled, and the
    // second A and B are returned.
    const auto same = other.find(key(p));
    if (same != other.end()) {
      other.erase(same);
    } else {
      more.push_back(p);
    }
  }
  return more;
}
}  // namespace

std::string ProblemChange(const std::vector<Problem>& before, const std::vector<Problem>& after) {
  const std::vector<Problem> added = More(after, before), gone = More(before, after);
  if (added.empty() && gone.empty()) return "no change in the problems";
  std::string line;
  if (!added.empty()) line = "+" + Plural(added.size(), "problem", "problems");
  // With A, B before and B, C, D after, the line becomes "+2 problems, -1 problem"; with removals
  // alone it starts at the minus sign.
  if (!gone.empty())
    line += (line.empty() ? "-" : ", -") + Plural(gone.size(), "problem", "problems");
  return line;
}

std::string ChangeLines(const std::vector<Problem>& before, const std::vector<Problem>& after) {
  std::string out;
  // Additions come first, then removals, each in the order of its own list. The total below is the
  // size of `after`, not the number of changes, and is printed even when no line precedes it.
  for (const Problem& p : More(after, before)) out += "+ " + ProblemLine(p) + "\n";
  for (const Problem& p : More(before, after)) out += "- " + ProblemLine(p) + "\n";
  out += "Problems: " + std::to_string(after.size()) + " (" + ProblemChange(before, after) + ")\n";
  return out;
}

}  // namespace fw::checker
