// The kernel library's own texts: the kernel status texts (KsvStatusText) and the message
// catalogue of KsvMessage. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kstore {

// Text of a kernel status (0..63, 128..132); nullptr for any other number.
const char* StatusText(unsigned status);

// Catalogue text of a KsvMessage number; "" when the number is not in the catalogue.
// A text may hold one "%s", filled with the caller's argument.
const char* MessageText(unsigned number);

// The text KsvMessage shows: 4369 shows text (or argument) as it stands; a catalogue text with
// "%s" takes argument (or text); an unknown number gives "Message %u." and the caller's text.
std::string FormatCatalogueMessage(unsigned number, const char* argument, const char* text);

// Outside text as a message or a record line may hold it: every byte outside 0x20-0x7E as
// "\xNN" (so a NUL cannot cut a message, a CR or ESC cannot scramble a terminal and a BOM is not
// invisible), cut to at most maxChars characters at a whole character or escape; a cut text
// ends in "..." when markCut is set.
std::string EscapedText(const std::string& text, std::size_t maxChars, bool markCut = true);

// Caption of the box for a module word (0x2000/0x4000 | program number) when the owner
// window has no title: the program's title.
std::string CaptionForModule(std::uint16_t module);

}  // namespace kstore
