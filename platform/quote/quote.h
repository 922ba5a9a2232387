// Text from strangers (names in archives and folders, module titles, anything read from a
// file) made safe to print on a terminal. Every text output of fernwick and fernwick-check
// goes through here, so a name cannot clear the screen, set the window title, plant a link
// or forge a line.
//
// Kept as they are: printable UTF-8, spaces and backslashes. Escaped visibly: control
// characters and DEL ("\n", "\t", "\r", "\e", otherwise "\x1f"), C1 controls and the
// invisible marks that reorder or break lines ("\u0085", "\u202e"), and each byte that is not
// part of valid UTF-8 ("\xff").
#pragma once

#include <string>
#include <string_view>

namespace fw::quote {

// The text with every character that could drive a terminal escaped.
std::string ForTerminal(std::string_view text);

// ForTerminal(name) in single quotes: how a name appears inside a line of text.
std::string Quoted(std::string_view name);

}  // namespace fw::quote
