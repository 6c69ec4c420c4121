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

// Columns `text` takes on a terminal: two for a wide character (CJK), none for
// a combining one, as wcwidth counts them in UTF-8; a byte that begins no
// character takes one.
std::size_t TextColumns(std::string_view text);
// The end of `text` that takes at most `columns` columns, whole characters.
std::string TailColumns(std::string_view text, std::size_t columns);

}  // namespace cli
