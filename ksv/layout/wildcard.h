// Wildcard matching of file names and patterns, shared by the kernel and the programs:
// "?" matches any one character, "*" any run of characters (none included), every other
// character itself (or, with ignoreCase, itself in either case). Iterative with one backtrack
// point, so a pattern of many "*" stays linear in practice and never recurses.
#pragma once

namespace ksvlayout {

bool WildcardMatch(const char* pattern, const char* name, bool ignoreCase);

}  // namespace ksvlayout
