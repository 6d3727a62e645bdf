#include "pkg_report.h"

namespace pkg {

std::string BuildReport(const ParsedPackage& parsed, const std::string& title,
                        const std::string& packageName) {
    std::string out = "Package report: " + title + "\r\nPackage file: " + packageName + "\r\n";
    (void)parsed;
    return out;
}

}  // namespace pkg
