# The PDF printer shared by every program and test: the machine's one CUPS daemon with the queue
# "PDF" (cups-pdf), configured by scripts/setup. Source it; it defines suite_cups_start.
#
# Printed jobs land as PDF files in SUITE_PDF_DIR, named "job_<id>-<document name>.pdf" (blanks
# and other unsafe characters become "_"); a test finds its own file by a word unique to it in
# the document name.
SUITE_PDF_DIR=/var/spool/cups-pdf/suite

# Wine looks for printers when its first process starts and keeps "no printer" when cupsd is not
# up then, so this runs before any Wine process. Several runs may call it at once.
suite_cups_start() {
  command -v cupsd >/dev/null 2>&1 || return 0
  if lpstat -r 2>/dev/null | grep -q 'is running'; then return 0; fi
  (
    flock 9
    if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
      mkdir -p /run/cups
      cupsd >/dev/null 2>&1 || true
      local i
      for i in $(seq 1 100); do
        lpstat -r 2>/dev/null | grep -q 'is running' && break
        sleep 0.1
      done
    fi
  ) 9>/tmp/.suite-cupsd.lock
}
