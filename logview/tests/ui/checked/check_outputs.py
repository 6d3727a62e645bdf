#!/usr/bin/env python3
"""Reads back what an Audit Manager UI script saved and printed, as other programs would: the
CDF, DIF and text files through LibreOffice Calc (headless) and Python's csv module, the printed
PDFs through pdfinfo and pdftotext. Usage: check_outputs.py
end_to_end|print|printer|big_copy|fleet OUT_DIR TOKEN; check_outputs.py --prepare CASE OUT_DIR TOKEN makes the inputs a case needs."""
import csv
import glob
import io
import math
import os
import re
import subprocess
import sys
import tempfile
import time

PDF_DIR = "/var/spool/cups-pdf/suite"
WIDTHS = [8, 16, 16, 16, 8, 16, 3, 9, 80, 8, 8, 9, 9, 9]   # display widths
PARSED = [8, 16, 16, 16, 8, 16, 3, 8, 80, 8, 8, 9, 9, 9]   # a parsed field is cut to these
HEADINGS = ["PIDName", "Secondary Name", "User Clearance", "Configuration ID", "Mach ID",
            "Project ID", "Act", "Act Cmnd", "Activity Text", "Date In", "Date Out", "Time In",
            "Time Out", "ElapsTime"]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def read_cdf(path):
    with open(path, newline="", encoding="latin-1") as f:
        return [row for row in csv.reader(f)]


def cut(row):
    return [v[:PARSED[i]] for i, v in enumerate(row)]


def soffice_csv(path, infilter=None):
    """The CSV LibreOffice writes for a file (every cell as text)."""
    out = tempfile.mkdtemp(prefix="lvlo")
    home = tempfile.mkdtemp(prefix="lvhome")
    cmd = ["soffice", "--headless"]
    if infilter:
        cmd.append("--infilter=" + infilter)
    cmd += ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, path]
    subprocess.run(cmd, env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=180, check=False)
    produced = glob.glob(os.path.join(out, "*.csv"))
    if not produced:
        return None
    with open(produced[0], newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f)]


def cdf_infilter():
    # Comma, double quote, UTF-8, from line 1; every one of the 14 columns as text.
    cols = "/".join("%d/2" % (i + 1) for i in range(14))
    return "Text - txt - csv (StarCalc):44,34,76,1," + cols


def txt_infilter(order):
    # Fixed width: each shown column starts where the one before ends (width + 1), as text.
    pos, cols = 0, []
    for c in order:
        cols.append("%d/2" % pos)
        pos += WIDTHS[c] + 1
    return "Text - txt - csv (StarCalc):FIX,34,76,1," + "/".join(cols)


def report_lines(rows, order):
    heading = "".join(HEADINGS[c].ljust(WIDTHS[c] + 1) for c in order).rstrip()
    underline = "".join("_" * WIDTHS[c] + " " for c in order)
    body = ["".join(r[c][:PARSED[c]].ljust(WIDTHS[c] + 1) for c in order) for r in rows]
    return heading, underline, body


def split_fixed(line, order):
    out, pos = [], 0
    for c in order:
        out.append(line[pos:pos + WIDTHS[c] + 1].rstrip())
        pos += WIDTHS[c] + 1
    return out


def pdfs(token, count, wait=120):
    """The finished PDFs of jobs whose name holds token, in job order, once count are there."""
    deadline = time.time() + wait
    while True:
        found = []
        for p in glob.glob(os.path.join(PDF_DIR, "*%s*.pdf" % token)):
            with open(p, "rb") as f:
                data = f.read()
            if data.rstrip().endswith(b"%%EOF"):
                found.append(p)
        if len(found) >= count or time.time() > deadline:
            def job(p):
                m = re.search(r"job_(\d+)", p)
                return int(m.group(1)) if m else 0
            return sorted(found, key=job)
        time.sleep(0.2)


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    m = re.search(r"Pages:\s+(\d+)", info)
    return int(m.group(1)) if m else -1


def pdf_text_pages(path):
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                          text=True, encoding="latin-1").stdout
    return [p for p in text.split("\f")]


def norm(s):
    return " ".join(s.split())


def check_print_of(path, heading, body, what):
    """The PDF holds the heading on every page and the rows in order, as many a page as the
    first page holds, on the pages that layout gives."""
    pages = [p for p in pdf_text_pages(path) if p.strip()]
    check(pdf_pages(path) == len(pages), "%s: pdfinfo and pdftotext agree on the pages" % what)
    rows_seen, per_page = [], []
    for p in pages:
        lines = [norm(l) for l in p.splitlines() if l.strip()]
        check(lines and lines[0] == norm(heading), "%s: every page begins with the heading %r; it begins %r"
              % (what, norm(heading), lines[:2]))
        rows = [l for l in lines[2:]]
        per_page.append(len(rows))
        rows_seen += rows
    check(rows_seen == [norm(b) for b in body], "%s: the rows, in order (%d seen, %d expected)"
          % (what, len(rows_seen), len(body)))
    if per_page:
        r = per_page[0]
        check(all(n == r for n in per_page[:-1]) and 0 < per_page[-1] <= r,
              "%s: full pages of %d rows, then the rest: %s" % (what, r, per_page))
        check(len(pages) == math.ceil(len(body) / r), "%s: %d pages for %d rows of %d a page"
              % (what, len(pages), len(body), r))
    return per_page


def end_to_end(out, token):
    src = glob.glob(os.path.join(out, "e2e%s.*" % token))
    check(len(src) == 1, "the converted file is there")
    rows = read_cdf(src[0])
    check(len(rows) >= 19 and all(len(r) == 14 for r in rows), "the activity's rows, 14 fields each")
    # CDF copy: the same bytes; LibreOffice reads the same rows as Python.
    copy = os.path.join(out, "copy.CDF")
    check(open(copy, "rb").read() == open(src[0], "rb").read(), "the CDF copy is the file")
    check(read_cdf(copy) == rows, "Python reads the copy's rows")
    check(soffice_csv(copy, cdf_infilter()) == rows, "LibreOffice reads the copy's rows")
    # DIF: every line of the file, each field as the view parses it.
    dif = os.path.join(out, "e2e.DIF")
    text = open(dif, "rb").read().decode("latin-1")
    check(text.startswith("TABLE\r\n0,1\r\n\"Audit account at "), "the DIF title")
    check(("TUPLES\r\n0,%-4d\r\n" % len(rows)) in text, "the DIF tuple count")
    for item in ("LABEL\r\n1,1\r\n\"User PID\"", "COMMENT\r\n14,1\r\n\"The elapsed time for this activity\"",
                 "SIZE\r\n9,160\r\n\"\""):
        check(item in text, "the DIF holds " + item.split("\r\n")[0])
    check(text.endswith("-1,0\r\nEOD\r\n"), "the DIF ends with EOD")
    lo = soffice_csv(dif)
    check(lo is not None and [r + [""] * (14 - len(r)) for r in lo] == [cut(r) for r in rows],
          "LibreOffice reads the DIF's rows as the view shows them")
    # Text report: the rows shown (SYSADM, Time In from 08:00:00 to before 09:00:00).
    order = [0, 9, 11, 7, 8]
    shown = [r for r in rows if r[0] == "SYSADM" and r[9] == "01/15/91" and "08:00:00" <= r[11] < "09:00:00"]
    check(len(shown) == 8, "8 rows qualify")
    heading, underline, body = report_lines(shown, order)
    with open(os.path.join(out, "e2e.TXT"), newline="", encoding="latin-1") as f:
        report = f.read()
    check(report == "".join(l + "\r\n" for l in [heading, underline] + body), "the text report")
    lines = report.split("\r\n")[:-1]
    check([split_fixed(l, order) for l in lines[2:]] ==
          [[r[c][:PARSED[c]] for c in order] for r in shown], "Python reads the report's rows")
    lo = soffice_csv(os.path.join(out, "e2e.TXT"), txt_infilter(order))
    check(lo is not None and [[v.rstrip() for v in r] for r in lo[2:]] ==
          [[r[c][:PARSED[c]] for c in order] for r in shown], "LibreOffice reads the report's rows")
    # The printed view.
    printed = pdfs("e2e" + token, 1)
    check(len(printed) == 1, "one PDF printed")
    if printed:
        check_print_of(printed[0], heading, body, "the printed view")


def print_case(out, token):
    rows = read_cdf(os.path.join(out, "print%s.cdf" % token))
    order = [0, 8]
    heading, _, body = report_lines(rows, order)
    printed = pdfs("print" + token, 2)
    check(len(printed) == 2, "two PDFs printed (%d)" % len(printed))
    if len(printed) == 2:
        check_print_of(printed[0], heading, body[2:5], "the selection of rows 5 to 3")
        per_page = check_print_of(printed[1], heading, body, "all 130 rows")
        print("rows per page:", per_page[0] if per_page else None)
    # The cancelled job left nothing, though later jobs of the queue came out.
    check(not glob.glob(os.path.join(PDF_DIR, "*cancel%s*" % token)), "the cancelled job left no PDF")
    with open(os.path.join(out, "selection.TXT"), newline="", encoding="latin-1") as f:
        report = f.read().split("\r\n")
    check([split_fixed(l, order)[0] for l in report[2:5]] == ["U003", "U004", "U005"] and
          report[5:] == [""], "the text report of the selection holds rows 3 to 5")
    if not os.environ.get("LV_KEEP_PDF"):
        for p in printed:
            os.remove(p)


def printer_case(out, token):
    with open(os.path.join(out, "word.TXT"), newline="", encoding="latin-1") as f:
        report = f.read().split("\r\n")
    check(len(report) == 4 and report[2].startswith("SYSADM ") and report[3] == "",
          "the double-clicked word's row alone: %r" % report)


BIG_ROWS = 200000


def prepare_big_copy(out, token):
    """An accounting file of about 24 MB, far over the 5,000,000 the copy is given."""
    with open(os.path.join(out, "big.cdf"), "w", newline="", encoding="latin-1") as f:
        for i in range(BIG_ROWS):
            f.write('"U%05d","Secondary %06d","","DEMO-CONFIG","QSP-0000","","21","RUN",'
                    '"C:\\APPS\\TOOL%06d.EXE","01/15/91","01/15/91","08:00:00","08:01:00",'
                    '"00:01:00"\r\n' % (i % 100000, i, i))


def big_copy(out, token):
    with open(os.path.join(out, "big.cdf"), "rb") as f:
        source = f.read()
    with open(os.path.join(out, "copy.CDF"), "rb") as f:
        copy = f.read()
    check(len(source) > 20000000, "the source has %d bytes" % len(source))
    check(copy == source, "the copy has %d bytes, the source %d" % (len(copy), len(source)))
    check(not glob.glob(os.path.join(out, "*.pk~")), "a temporary of the copy was left")


# ALICE's rows of 03/01/92 to 03/04/92 on machines MACHA and MACHB (fleet_a.txt, fleet_b.txt), as
# the conversion writes them: her logon, her program run, her session and its logoff on MACHA,
# then her logon, the file she kept open, her session and its logoff on MACHB.
FLEET_ALICE = (
    '"ALICE","Alice","","CFG1","MACHA","","0","LOGON","LOGON","03/02/92","03/02/92","08:00:00","08:00:00","00:00:00"\r\n'
    '"ALICE","Alice","","CFG1","MACHA","","6","EDIT","C:\\DOS\\EDIT.COM PAYROLL.XLS","03/02/92","03/02/92","08:10:00","08:20:00","00:10:00"\r\n'
    '"ALICE","Alice","","CFG1","MACHA","","16","SESSION","","03/02/92","03/02/92","08:00:00","08:30:00","00:30:00"\r\n'
    '"ALICE","Alice","","CFG1","MACHA","","1","LOGOFF","LOGOFFALICE:","03/02/92","03/02/92","08:30:00","08:30:00","00:00:00"\r\n'
    '"ALICE","Alice","","CFG2","MACHB","","0","LOGON","LOGON","03/03/92","03/03/92","10:00:00","10:00:00","00:00:00"\r\n'
    '"ALICE","Alice","","CFG2","MACHB","","15","FILEOPEN","C:\\DATA\\PAYROLL.XLS","03/03/92","03/03/92","10:05:00","10:06:00","00:01:00"\r\n'
    '"ALICE","Alice","","CFG2","MACHB","","16","SESSION","","03/03/92","03/03/92","10:00:00","10:15:00","00:15:00"\r\n'
    '"ALICE","Alice","","CFG2","MACHB","","1","LOGOFF","LOGOFFALICE:","03/03/92","03/03/92","10:15:00","10:15:00","00:00:00"\r\n')


def fleet(out, token):
    with open(os.path.join(out, "alice.CDF"), newline="", encoding="latin-1") as f:
        check(f.read() == FLEET_ALICE, "the saved query is ALICE's eight rows, byte for byte")
    rows = list(csv.reader(io.StringIO(FLEET_ALICE, newline="")))
    order = [0, 4, 7, 9, 11]   # Primary Name, Machine ID, Activity Command, Date In, Time In
    for name, shown in (("alice", rows), ("machb", rows[4:]), ("default", rows[4:])):
        heading, underline, body = report_lines(shown, order)
        with open(os.path.join(out, name + ".TXT"), newline="", encoding="latin-1") as f:
            report = f.read()
        check(report == "".join(l + "\r\n" for l in [heading, underline] + body),
              "the rows shown in %s.TXT: %r" % (name, report))


def main():
    if sys.argv[1] == "--prepare":
        mode, out, token = sys.argv[2:5]
        {"big_copy": prepare_big_copy}.get(mode, lambda out, token: None)(out, token)
        return
    mode, out, token = sys.argv[1:4]
    {"end_to_end": end_to_end, "print": print_case, "printer": printer_case,
     "big_copy": big_copy, "fleet": fleet}[mode](out, token)
    if mode == "end_to_end":
        for p in pdfs("e2e" + token, 1, wait=0):
            os.remove(p)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
