// ksvctl's package commands: import, trust, machine-id and key create.
#pragma once
#include <string>
#include <vector>

namespace ksvctl {

// Runs the command of a (argv) when it is one of these; false when it is not (handled false).
// A failure has already been reported on standard error; returns the exit code.
int PackageCommand(const std::vector<std::string>& a, bool& handled);

}  // namespace ksvctl
