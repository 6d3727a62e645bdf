// kill_at_event: runs a command and kills a program of it at the K-th file event in a directory.
//
//   kill_at_event --dir DIR --at K [--victim NAME] [--hold HOLD] -- COMMAND [ARGS...]
//
// The watch on DIR (inotify: create, modify, close after writing, attributes, rename from and
// to, delete) is armed before COMMAND starts, so no event of it is missed. At the K-th event the
// victim gets SIGKILL: the first process started under this one (at any depth; the tool is the
// subreaper of everything COMMAND starts, so Wine's double-forked processes stay its
// descendants) whose command line names NAME, or COMMAND itself without --victim. COMMAND is
// then killed too, so that a driver stops waiting for the program it drove. Nothing else is
// signalled (a Wine desktop or server that came up meanwhile keeps running).
//
// With --hold, COMMAND runs with SUITE_WRITE_HOLD set by the caller to HOLD (in the program's
// spelling): each step of a write then waits in HOLD/step (ksvfile::WriteStep) until the tool
// has counted the step's events and either killed the program there or removed HOLD/step, so
// the kill lands at a known point however fast the program runs.
//
// Prints "events N" (the events seen) and exits 0 when the victim was killed at the K-th event,
// 10 when COMMAND ended before it (the run was whole), 11 when COMMAND ended after its K-th
// event before the kill reached it (whole, but no proof that the sweep is done), 2 on a usage
// or system error,
// 3 when a process of a killed run (one naming NAME) is still alive after the kill.
//
// The tool ends only when the run is over for the file system too: every process it killed has
// died, and no process holds a file of DIR open (Wine's server keeps its own copy of a dead
// program's handles until it notices the death), so the caller's check and the next run never
// meet a writer of this one.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(
      stderr, "usage: kill_at_event --dir DIR --at K [--victim NAME] [--hold DIR] -- COMMAND...\n");
  return 2;
}

// The parent of a process (0 when it is gone).
pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  char state = 0;
  long ppid = 0;
  rest >> state >> ppid;
  return static_cast<pid_t>(ppid);
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

// Every process below this one.
std::vector<pid_t> Descendants() {
  std::vector<pid_t> all, parents;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      long pid = std::strtol(e->d_name, &end, 10);
      if (*end == '\0' && pid > 0) {
        all.push_back(static_cast<pid_t>(pid));
        parents.push_back(ParentOf(static_cast<pid_t>(pid)));
      }
    }
    closedir(d);
  }
  std::vector<pid_t> mine = {getpid()}, found;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (parents[j] == mine[i] && all[j] != mine[i]) {
        mine.push_back(all[j]);
        found.push_back(all[j]);
      }
    }
  }
  return found;
}

bool NamesVictim(const std::string& commandLine, const std::string& victim) {
  std::string a = commandLine, b = victim;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

// A process's state letter ('Z' a zombie; 0 when it is gone).
char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// A descriptor that becomes readable when PID has ended (-1 when it is gone already).
int ProcessHandle(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Waits until the process behind HANDLE has ended, reaping whatever of ours ends meanwhile.
void AwaitEnd(int handle) {
  if (handle < 0) return;
  pollfd p = {handle, POLLIN, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  close(handle);
}

// The processes that hold a file of DIR open (DIR as a full path, ending in '/').
std::vector<std::string> HoldersOf(const std::string& dir) {
  std::vector<std::string> holders;
  DIR* d = opendir("/proc");
  if (!d) return holders;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::string fds = std::string("/proc/") + e->d_name + "/fd";
    DIR* f = opendir(fds.c_str());
    if (!f) continue;  // gone, or not ours to see
    while (dirent* g = readdir(f)) {
      char link[PATH_MAX];
      ssize_t n = readlink((fds + "/" + g->d_name).c_str(), link, sizeof link - 1);
      if (n <= 0) continue;
      link[n] = '\0';
      if (std::strncmp(link, dir.c_str(), dir.size()) == 0 &&
          !std::strchr(link + dir.size(), '/')) {
        holders.push_back(std::to_string(pid) + " (" + link + ")");
        break;
      }
    }
    closedir(f);
  }
  closedir(d);
  return holders;
}

// Reaps whatever has ended; true when COMMAND is among them (its status in *status).
bool Reap(pid_t command, int* status) {
  bool ended = false;
  for (;;) {
    int st = 0;
    pid_t p = waitpid(-1, &st, WNOHANG);
    if (p <= 0) break;
    if (p == command) {
      ended = true;
      *status = st;
    }
  }
  return ended;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, victim, hold;
  long at = 0;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    if (a == "--dir")
      dir = argv[++i];
    else if (a == "--at")
      at = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--victim")
      victim = argv[++i];
    else if (a == "--hold")
      hold = argv[++i];
    else
      return Usage();
  }
  if (dir.empty() || at < 1 || i >= argc) return Usage();

  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || inotify_add_watch(watch, dir.c_str(),
                                     IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                         IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE) < 0) {
    std::fprintf(stderr, "kill_at_event: cannot watch %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  int holdWatch = -1;
  if (!hold.empty()) {
    holdWatch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (holdWatch < 0 || inotify_add_watch(holdWatch, hold.c_str(), IN_CREATE) < 0) {
      std::fprintf(stderr, "kill_at_event: cannot watch %s\n", hold.c_str());
      return 2;
    }
    unlink((hold + "/step").c_str());
  }
  pid_t command = fork();
  if (command < 0) return 2;
  if (command == 0) {
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "kill_at_event: cannot run %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }

  long events = 0;
  int status = 0;
  bool ended = false, killed = false;
  alignas(inotify_event) char buf[64 * 1024];
  // The victim is looked for while the run waits, so that the kill follows its event at once.
  pid_t known = victim.empty() ? command : 0;
  auto findVictim = [&]() {
    if (known) return;
    for (pid_t d : Descendants())
      if (NamesVictim(CommandLine(d), victim)) {  // a zombie's command line is empty
        known = d;
        return;
      }
  };
  auto victimPid = [&]() -> pid_t {
    findVictim();
    return known;
  };
  // The victim and every other process below naming it (a launcher and the program it started
  // both die): each is held by a process handle, so that its death is awaited, not guessed.
  std::vector<int> dying;
  auto killVictims = [&](pid_t target) {
    std::vector<pid_t> all = {target};
    if (!victim.empty())
      for (pid_t d : Descendants())
        if (d != target && NamesVictim(CommandLine(d), victim)) all.push_back(d);
    for (pid_t p : all) {
      dying.push_back(ProcessHandle(p));
      kill(p, SIGKILL);
    }
  };
  // Counts what the watch holds; at the K-th event the victim is killed.
  auto drain = [&](bool mayKill) {
    for (;;) {
      ssize_t n = read(watch, buf, sizeof buf);
      if (n <= 0) return;
      for (char* q = buf; q < buf + n;) {
        const inotify_event* e = reinterpret_cast<const inotify_event*>(q);
        q += sizeof(inotify_event) + e->len;
        ++events;
        if (killed || !mayKill || events < at) continue;
        // No victim (it has ended, the events are read after it): the run ends whole.
        if (pid_t target = victimPid()) {
          killVictims(target);
          killed = true;
        }
      }
    }
  };
  const std::string step = hold + "/step";
  while (!ended && !killed) {
    pollfd p[2] = {{watch, POLLIN, 0}, {holdWatch, POLLIN, 0}};
    findVictim();
    poll(p, holdWatch >= 0 ? 2 : 1, 20);  // wakes to look for the command's end as well
    drain(true);
    if (!killed && holdWatch >= 0) {
      while (read(holdWatch, buf, sizeof buf) > 0) {
      }
      if (access(step.c_str(), F_OK) == 0) {
        // The program waits: every event of its step is in the watch by now.
        drain(true);
        if (!killed) unlink(step.c_str());
      }
    }
    if (!killed) ended = Reap(command, &status);
  }
  // Events of a run that ended are counted to its end: one that ended after its K-th event,
  // before the kill came, is no whole run before it.
  if (ended) drain(false);
  if (killed) kill(command, SIGKILL);
  // Everything below this one ends with the run.
  if (!ended) {
    while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (int handle : dying) AwaitEnd(handle);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  if (killed && !victim.empty()) {
    for (pid_t d : Descendants()) {
      char state = StateOf(d);
      if (state && state != 'Z' && NamesVictim(CommandLine(d), victim)) {
        std::printf("events %ld\n", events);
        std::fprintf(stderr, "kill_at_event: process %d of the killed run is still alive: %s\n",
                     static_cast<int>(d), CommandLine(d).c_str());
        return 3;
      }
    }
  }
  // The run's files are closed by everyone: each close is an event of the watch, so the tool
  // sleeps on the watch between looks (its wake-up only bounds a missed look, never the wait).
  char* full = realpath(dir.c_str(), nullptr);
  const std::string prefix = std::string(full ? full : dir.c_str()) + "/";
  std::free(full);
  int closes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (closes >= 0) inotify_add_watch(closes, dir.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  while (!HoldersOf(prefix).empty()) {
    pollfd p = {closes, POLLIN, 0};
    poll(&p, closes >= 0 ? 1 : 0, 100);
    while (closes >= 0 && read(closes, buf, sizeof buf) > 0) {
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  if (closes >= 0) close(closes);
  std::printf("events %ld\n", events);
  if (killed) return 0;
  if (WIFEXITED(status)) std::printf("exit %d\n", WEXITSTATUS(status));
  return events >= at ? 11 : 10;
}
