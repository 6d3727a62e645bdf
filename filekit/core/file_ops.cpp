/*
 * Changes the mode of files or unprotects them, working through a typed list of names, directories
 * and patterns. ProcessFileList hands the text to a Run, which splits it, makes each item a full
 * path and asks the ports for its matches. Files go straight to ProcessOneFile, directories
 * through a recursive walk that ends there too. Results travel back up as FileResult: success goes
 * on, failure may lead to a question, cancel ends the run. Counts and visited directories live in
 * the Run, so they span all items of one list.
 */
#include "file_ops.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "filekit_texts.h"
#include "listing.h"
#include "path_utils.h"
#include "text_tools.h"

namespace filekit {

namespace {

constexpr std::size_t kItemMax = 260;

// The text of the id is itself the printf format, so it may take at most two %s; an unused second
// argument is ignored. Results are cut at 1023 characters.
std::string FormatText(std::uint16_t id, const std::string& a, const std::string& b = "") {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, Text(id), a.c_str(), b.c_str());
  return buffer;
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

bool IsPattern(const std::string& item) { return item.find_first_of("*?") != std::string::npos; }

// Keeps the separator, so a found name can be appended directly: "c:\a\*.txt" gives "c:\a\", "c:x"
// gives "c:".
std::string DirectoryPart(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// State of one pass over a list; a second pass needs a new object, as nothing is reset.
class Run {
 public:
  Run(Operation op, FileOpsPorts& ports) : op_(op), ports_(ports) {}

  OperationResult Go(const std::string& text) {
    OperationResult r;
    std::vector<std::string> items = SplitItems(text);
    if (items.empty()) {
      ports_.Show(Text(kTxtListEmpty), Icon::kStopOkCancel);
      r.empty = true;
      return r;
    }
    // With several items, or with a pattern, a failure brings the question whether to continue,
    // and the closing count is shown. A single plain name stops at its first failure without
    // either, even if it is a directory of many files.
    many_ = items.size() > 1;
    bool ended = false;
    std::string current = ports_.CurrentDirectory();
    for (std::string item : items) {
      if (item == "[..]") item = "..";
      bool pattern = IsPattern(item);
      if (pattern) many_ = true;
      // "." and ".." (the parent entry that Select All takes along) name no file to change.
      if (NamesDotEntry(item)) continue;
      std::string full = ItemPath(current, item);
      std::string prefix = DirectoryPart(full);
      std::vector<FoundEntry> matches = ports_.Find(full);
      if (matches.empty()) {
        ports_.Show(FormatText(NotFoundText(), full), Icon::kStop);
        if (!many_ || !ports_.AskContinue(false)) {
          ended = true;
          // The break is reached either because there is nothing to continue with (not a
          // cancellation) or because the user said No, which can happen only when many_ is set.
          cancelled_ = many_;
          break;
        }
        continue;
      }
      std::vector<std::string> handled;
      for (const FoundEntry& m : matches) {
        // A name that the search lists twice is unprotected once. The list starts afresh for each
        // item.
        if (op_ == Operation::kUnprotect) {
          if (std::find(handled.begin(), handled.end(), m.name) != handled.end()) continue;
          handled.push_back(m.name);
        }
        if (IsDotEntry(m.name)) continue;
        FileResult result = FileResult::kSuccess;
        if (m.directory) {
          // A pattern picks files at its own level; a directory is walked only when named without
          // wildcards.
          if (pattern) continue;
          result = Tree(prefix + m.name, 0);
        } else {
          result = One(prefix + m.name, m.readOnly);
        }
        // Cancel already is the user's answer, so no second question follows.
        if (result == FileResult::kCancel) {
          ended = true;
          cancelled_ = true;
          break;
        }
        if (result == FileResult::kFailure) {
          if (!many_ || !ports_.AskContinue(false)) {
            ended = true;
            cancelled_ = many_;
            break;
          }
        }
      }
      if (ended) break;
    }
    if (!ended && many_) {
      char buffer[128];
      std::snprintf(buffer, sizeof buffer, Text(kTxtModified), modified_);
      ports_.Show(buffer, Icon::kExclamation);
    }
    r.many = many_;
    r.modified = modified_;
    r.cancelled = cancelled_;
    return r;
  }

  FileResult One(const std::string& path, bool readOnly) {
    FileResult r = ProcessOneFile(op_, path, readOnly, ports_);
    if (r == FileResult::kSuccess) ++modified_;
    return r;
  }

  // Every entry of a directory, through its subdirectories; the first result other than
  // success ends the directory with that result. Each directory is walked once, by its
  // identity: one leading back into a directory being walked is reported and skipped, one
  // reached again by another name is skipped. A directory link met on the way is not entered
  // (it would reach beyond the tree that was named), and the depth is bounded.
  FileResult Tree(const std::string& directory, int depth, bool link = false) {
    // Without an identity neither the loop test nor the walked set applies, and the depth limit
    // alone bounds the descent.
    std::optional<DirectoryId> id = ports_.IdentityOf(directory);
    bool loop = id && std::find(open_.begin(), open_.end(), *id) != open_.end();
    // Must come before the walked_ test: a directory still open is also in walked_ and would
    // otherwise be skipped without a message. Success is returned so that the rest of the parent
    // is still processed.
    if (loop || link) {
      ports_.Show(FormatText(loop ? kTxtLinkLoop : kTxtLinkSkipped, directory), Icon::kStop);
      return FileResult::kSuccess;
    }
    // The named directory has depth 0, so levels 0 to 64 are entered and 65 is reported.
    if (depth > kMaxTreeDepth) {
      ports_.Show(FormatText(kTxtTooDeep, directory), Icon::kStop);
      return FileResult::kSuccess;
    }
    if (id) {
      if (!walked_.insert(*id).second) return FileResult::kSuccess;
      open_.push_back(*id);
    }
    FileResult result = FileResult::kSuccess;
    std::string prefix = directory + "\\";
    for (const FoundEntry& e : ports_.Find(prefix + "*.*")) {
      if (IsDotEntry(e.name)) continue;
      FileResult r =
          e.directory ? Tree(prefix + e.name, depth + 1, e.link) : One(prefix + e.name, e.readOnly);
      if (r != FileResult::kSuccess) {
        result = r;
        // Leaves by break, not return, so that open_ is popped below. The result climbs through
        // every level, so after a failure the rest of the named tree is left, and Yes in Go moves
        // on to the next match or item.
        break;
      }
    }
    if (id) open_.pop_back();
    return result;
  }

 private:
  std::uint16_t NotFoundText() const {
    switch (op_) {
      case Operation::kExport:
        return kTxtExportNotFound;
      case Operation::kImport:
        return kTxtImportNotFound;
      case Operation::kUnprotect:
        break;
    }
    return kTxtUnprotectNotFound;
  }

  Operation op_;
  FileOpsPorts& ports_;
  bool many_ = false;
  bool cancelled_ = false;
  std::vector<DirectoryId> open_;  // the directories being walked, outermost first
  // Keeps its entries until the run ends, so a directory named twice in the list is walked once.
  std::set<DirectoryId> walked_;
  int modified_ = 0;
};

// The label decides before the mode is changed: no rights bits means a public file, and export
// needs the local bit still set.
FileResult ExportOrImport(Operation op, const std::string& path, FileOpsPorts& ports) {
  std::uint16_t label = 0;
  if (ports.GetFileLabel(path, label) != 0) {
    ports.KernelMessage(kMsgLabelUnreadable, path);
    return FileResult::kFailure;
  }
  if (!(label & kLabelRights)) {
    ports.Show(FormatText(kTxtPublicFile, path), Icon::kStop);
    return FileResult::kFailure;
  }
  if (op == Operation::kExport) {
    if (!(label & KSV_LABEL_LOCAL)) {
      ports.Show(FormatText(kTxtAlreadyExported, path), Icon::kStop);
      return FileResult::kFailure;
    }
    std::uint8_t st = ports.SetFileMode(path, 0);
    if (st == KSV_OK) return FileResult::kSuccess;
    ports.KernelMessage(st == KSV_E_PRIVILEGE ? kMsgModePrivilege : kMsgExportRefused, path);
    return FileResult::kFailure;
  }
  // A local label does not rule out import by itself: the file passes if its rights can be queried
  // and include the embedded bit.
  if (label & KSV_LABEL_LOCAL) {
    std::uint32_t rights = 0;
    if (ports.FileQuery(path, rights) != 0 || !(rights & kRightsEmbedded)) {
      ports.Show(FormatText(kTxtNotExported, path), Icon::kStop);
      return FileResult::kFailure;
    }
  }
  std::uint8_t st = ports.SetFileMode(path, 1);
  if (st == KSV_OK) return FileResult::kSuccess;
  if (st == KSV_E_PRIVILEGE)
    ports.KernelMessage(kMsgModePrivilege, path);
  else
    ports.Show(FormatText(kTxtFinding, path, ports.StatusText(st)), Icon::kStop);
  return FileResult::kFailure;
}

// The tests run from general to specific, and the label is examined only after it was read
// successfully. Whatever stops the file becomes one finding, shown in a single message with the
// path.
FileResult UnprotectOne(const std::string& path, FileOpsPorts& ports) {
  std::uint16_t label = 0;
  std::string finding;
  if (ports.GetFileLabel(path, label) != 0) {
    finding = Text(kTxtLabelFailed);
  } else if (!(label & kLabelRights)) {
    finding = Text(kTxtNotProtectedFile);
  } else if (!(label & KSV_LABEL_CURRENT)) {
    finding = Text(kTxtEarlierVersionFile);
  } else if (!(label & KSV_LABEL_LOCAL)) {
    finding = Text(kTxtExportModeFile);
  } else {
    std::uint8_t st = ports.Unprotect(path);
    if (st == KSV_OK) return FileResult::kSuccess;
    finding = ports.StatusText(st);
  }
  ports.Show(FormatText(kTxtFinding, path, finding), Icon::kStop);
  return FileResult::kFailure;
}

}  // namespace

std::string ItemPath(const std::string& currentDirectory, const std::string& item) {
  bool written =
      item.find(':') != std::string::npos || (!item.empty() && (item[0] == '\\' || item[0] == '/'));
  // "c:x" counts as written too and keeps its drive-relative form. Otherwise "c:\work" and "a.txt"
  // give "c:\work\a.txt", while a root such as "c:\" gets no second backslash.
  if (written) return item;
  std::string path = currentDirectory;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path + item;
}

bool NamesDotEntry(const std::string& item) {
  std::size_t cut = item.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? item : item.substr(cut + 1);
  if (IsDotEntry(name)) return true;
  // "c:" alone is that drive's current directory.
  return name.empty() && cut != std::string::npos && item[cut] == ':';
}

bool MatchesLongName(const std::string& pattern, const std::string& name) {
  std::string p = ksvlayout::text::Upper(pattern), n = ksvlayout::text::Upper(name);
  if (frame::MatchPattern(p.c_str(), n.c_str())) return true;
  // A name without a dot gets a second try with one appended: "README" as "README.".
  return n.find('.') == std::string::npos && frame::MatchPattern(p.c_str(), (n + ".").c_str());
}

std::vector<std::string> SplitItems(const std::string& text, bool lowerCase) {
  std::string t = lowerCase ? Lower(text) : text;
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
    t.pop_back();
  std::vector<std::string> items;
  std::string item;
  // Empty items are dropped, so "a.txt, b.txt" gives two items although comma and blank both
  // split. Longer items are cut to 260 characters without a message.
  auto flush = [&] {
    if (!item.empty()) items.push_back(item.substr(0, kItemMax));
    item.clear();
  };
  for (char ch : t) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ',')
      flush();
    else
      item += ch;
  }
  flush();
  return items;
}

FileResult ProcessOneFile(Operation op, const std::string& path, bool readOnly,
                          FileOpsPorts& ports) {
  // Asked before any port changes the file, so No leaves this file untouched.
  if (ports.ControlHeld() && !ports.AskContinue(true)) return FileResult::kCancel;
  std::uint16_t progress = op == Operation::kExport   ? kTxtSettingExport
                           : op == Operation::kImport ? kTxtSettingImport
                                                      : kTxtUnprotecting;
  ports.Progress(FormatText(progress, AbbreviatePath(path, 25)));
  FileResult r;
  // The read-only attribute stops unprotect alone; export and import ignore it.
  if (op == Operation::kUnprotect && readOnly) {
    ports.Show(FormatText(kTxtReadOnly, path), Icon::kStop);
    r = FileResult::kFailure;
  } else if (op == Operation::kUnprotect) {
    r = UnprotectOne(path, ports);
  } else {
    r = ExportOrImport(op, path, ports);
  }
  ports.Progress("");
  return r;
}

OperationResult ProcessFileList(Operation op, const std::string& text, FileOpsPorts& ports) {
  Run run(op, ports);
  return run.Go(text);
}

}  // namespace filekit
