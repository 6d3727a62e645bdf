// The kernel library's own texts: the kernel status texts (KsvStatusText) and the message
// catalogue of KsvMessage. Pure code.
#pragma once

#include <cstdint>
#include <string>

namespace kstore {

// Text of a kernel status (0..63, 128..132); nullptr for any other number.
const char *StatusText(unsigned status);

// Catalogue text of a KsvMessage number; nullptr when the number is not in the catalogue.
// A text may hold one "%s", filled with the caller's argument.
const char *MessageText(unsigned number);

// The text KsvMessage shows: 4369 shows text (or argument) as it stands; a catalogue text with
// "%s" takes argument (or text); an unknown number gives "Message %u." and the caller's text.
std::string FormatCatalogueMessage(unsigned number, const char *argument, const char *text);

// Caption of the box for a module word (0x2000/0x4000 | program number) when the owner
// window has no title: the program's title.
std::string CaptionForModule(std::uint16_t module);

}  // namespace kstore
