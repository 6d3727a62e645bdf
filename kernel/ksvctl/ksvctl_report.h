// How ksvctl's commands report: a failure on standard error with its kernel status, outside text
// shown escaped, and the opening of an input file that must be a disk file.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace ksvctl {

// Writes "ksvctl: WHAT (kernel status N)" to standard error; returns the exit code 1.
int Fail(const std::string& what, unsigned status);

// Outside text (a PID, a word) as a message shows it: control bytes escaped, cut to 80
// characters; a file name is cut only past the 260 characters of a path.
std::string Shown(const std::string& text, std::size_t maxChars = 80);
std::string ShownFile(const std::string& file);

// The open input file (a disk file, not a device or a directory), or null after its message
// "cannot read FILE: why" (status 11).
std::FILE* OpenInput(const std::string& file);

}  // namespace ksvctl
