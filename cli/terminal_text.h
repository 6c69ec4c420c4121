// Text from an archive (names, comments) on its way to a terminal: control
// characters would be commands there (ESC ] 0 sets the window title, ESC [ 2 J
// clears the screen), so they are shown escaped.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` with every control character written as an escape: C0 controls and
// DEL as "\xHH", the C1 controls U+0080..U+009F as "\u00HH" and bytes that are
// not UTF-8 as "\xHH". Text of several lines (messages, comments) keeps its
// line feeds and tabs, and "\r\n" becomes "\n"; a single line keeps neither.
std::string Printable(std::string_view text, bool multiLine = true);

// Columns `text` takes on a terminal, counting one per character.
std::size_t TextColumns(std::string_view text);
// The last `columns` characters of `text`.
std::string TailColumns(std::string_view text, std::size_t columns);

}  // namespace cli
