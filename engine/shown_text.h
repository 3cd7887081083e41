// Text that came from outside the program (the system's names and USB
// descriptor strings, paths given) made safe to show and to record: bytes
// that are not UTF-8 become U+FFFD, and on a terminal control characters are
// shown as escapes rather than obeyed, so a device's strings cannot move the
// cursor, clear the screen or retitle the window.
#pragma once

#include <string>
#include <string_view>

// Valid UTF-8: each byte that does not begin or continue a well-formed
// sequence (overlong forms, surrogates and code points past U+10FFFF
// included) becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

// ValidUtf8, with every control character shown instead: C0 and DEL as
// \xNN, C1 (U+0080 to U+009F) as \uNNNN. Everything else as it was.
std::string VisibleText(std::string_view text);
