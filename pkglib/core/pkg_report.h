// The readable text report of a package (PkgReport): every block with its tag, its header and its
// records, decoding the blocks the suite writes (configuration, DES key stream steps, package
// header and qualifications, rule sets). Secrets (default passwords, DES keys, key streams) are
// never written, only their presence and size. Lines end with CR LF.
#pragma once
#include <string>

#include "pkg_format.h"

namespace pkg {

// `parsed` must be a valid package (fault kOk).
std::string BuildReport(const ParsedPackage& parsed, const std::string& title,
                        const std::string& packageName);

}  // namespace pkg
