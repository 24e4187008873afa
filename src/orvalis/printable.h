// Names and lines taken from files or the command line, made safe to print on a terminal.
#ifndef ORVALIS_PRINTABLE_H
#define ORVALIS_PRINTABLE_H

#include <string>
#include <string_view>

// `text` with every byte a terminal would act on or could not show written as \xNN (lower-case
// hex): control bytes (tab excepted, line breaks included), DEL, the C1 controls U+0080 to U+009F,
// and every byte that is not part of well-formed UTF-8. Printable ASCII and well-formed UTF-8
// pass unchanged, so a clean name prints as it is.
std::string printable(std::string_view text);

// The same for text of whole lines: each line break stays a line break.
std::string printable_lines(std::string_view text);

#endif
