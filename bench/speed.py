#!/usr/bin/env python3
"""Speed figures of postsift, measured side by side in one run, each beside its target.

  pacing    a real run of postsift over 2,000 headers on a pseudo-terminal, the run that makes
            the screen's waits: wall time against those waits, and the share of it spent on
            the processor against that of the same waits slept bare in the same run
  cost      the real postsift with its output to a file (a batch run, which makes no wait)
            against postsift_minimal_reads (one read per header and one per message text) over
            100,000 headers, alternating, medians
  bytes     what reaches the terminal per header, read from a pseudo-terminal
  memory    peak resident memory over 1,000 and over 100,000 headers
  review    a dry run with --hits against the same dry run without it, over 100,000 headers of
            which 5 % are hits; then --delete of the 5,000 lines listed, its forced writes
            timed apart from the rest of its work (postsift_timed_syncs), in ms a line; and the
            dry run with --hits on a pseudo-terminal (the real binary, which makes no waits
            there) against the same run into a file
  runs      a journal of 2,000,000 runs of a line each: --undelete --list and a prefix
            --undelete --run, their peak resident memory and their time

Exits 1 when a figure misses its target.

  bench/speed.py [--build DIR] [--rounds N] [--quick]
"""

import argparse
import fcntl
import glob
import os
import statistics
import struct
import subprocess
import sys
import termios
import threading
import time

PACING_HEADERS = 2_000
COST_HEADERS = 100_000
SMALL_HEADERS = 1_000
COST_BASES = 4

PACING_SLACK = 0.01  # of the mandated waits
CPU_RATIO = 3.5  # a real run's processor share against that of its waits slept bare
COST_RATIO = 1.5
BYTES_PER_HEADER = 12.0
MEMORY_SPREAD_KIB = 1024
REVIEW_HEADERS = 100_000
REVIEW_HITS = 5_000
HITS_RATIO = 1.1
LISTING_ON_TERMINAL_RATIO = 1.5  # a dry run with --hits on a terminal against one into a file
DELETE_WORK_MS = 0.5  # a line, besides its share of the forced writes
JOURNAL_RUNS = 2_000_000
JOURNAL_RUNS_KIB = 128 * 1024


class Result:
    def __init__(self, code, wall, rusage, terminal_bytes, errors):
        self.code = code
        self.wall = wall
        self.rusage = rusage
        self.terminal_bytes = terminal_bytes
        self.errors = errors

    @property
    def cpu(self):
        return self.rusage.ru_utime + self.rusage.ru_stime

    @property
    def peak_kib(self):
        # From the child itself: the ru_maxrss that wait4 gives counts this script's own image,
        # which the child had between the fork and the exec.
        return int(key_values(self.errors)["peak_kib"])


def run(argv, cwd, terminal=False, stdout_path=os.devnull):
    """Runs argv in cwd, standard output on a fresh 80x25 pseudo-terminal or into a file;
    the wall time is taken from just before the fork to the moment the child is reaped."""
    error_read, error_write = os.pipe()
    if terminal:
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        input_fd = output_fd = slave
    else:
        master = None
        output_fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        input_fd = os.open(os.devnull, os.O_RDONLY)

    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            if terminal:
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(input_fd, 0)
            os.dup2(output_fd, 1)
            os.dup2(error_write, 2)
            os.closerange(3, 256)
            os.chdir(cwd)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)

    os.close(error_write)
    for fd in {input_fd, output_fd}:
        os.close(fd)
    counted = [0]

    def read_terminal():
        while True:
            try:
                chunk = os.read(master, 1 << 16)
            except OSError:  # EIO: the last writer is gone
                return
            if not chunk:
                return
            counted[0] += len(chunk)

    reader = None
    if terminal:
        reader = threading.Thread(target=read_terminal)
        reader.start()
    _, status, rusage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    errors = b""
    while True:
        chunk = os.read(error_read, 1 << 16)
        if not chunk:
            break
        errors += chunk
    os.close(error_read)
    if reader is not None:
        reader.join()
        os.close(master)
    code = os.waitstatus_to_exitcode(status)
    return Result(code, wall, rusage, counted[0], errors.decode(errors="replace"))


def key_values(text):
    values = {}
    for word in text.split():
        if "=" in word:
            key, value = word.split("=", 1)
            values[key] = value
    return values


class Bench:
    def __init__(self, build, rounds):
        self.build = os.path.abspath(build)
        self.rounds = rounds
        self.boards = os.path.join(self.build, "bench-boards")
        self.rows = []
        self.missed = 0

    def tool(self, name):
        path = os.path.join(self.build, name)
        if not os.access(path, os.X_OK):
            sys.exit(f"bench: {path} is missing; build with -DPOSTSIFT_BENCH=ON")
        return path

    def make_board(self, name, headers, bases, matches=0, skipped=0):
        folder = os.path.join(self.boards, name)
        made = subprocess.run(
            [self.tool("postsift_bench_board"), folder, str(headers), str(bases), str(matches),
             str(skipped)], check=True, capture_output=True, text=True)
        facts = key_values(made.stdout)
        facts["folder"] = folder
        return facts

    def check(self, result, what):
        if result.code != 0:
            sys.exit(f"bench: {what} ended with exit code {result.code}\n{result.errors}")

    def side_by_side(self, first, second):
        """Both measured self.rounds times, in turns that swap which goes first, so that the
        machine's drift weighs on both alike: the results of each."""
        firsts, seconds = [], []
        for round_ in range(self.rounds):
            pair = ((first, firsts), (second, seconds))
            for measure, results in pair if round_ % 2 == 0 else reversed(pair):
                results.append(measure())
        return firsts, seconds

    def figure(self, name, measured, target, passed, note=""):
        self.rows.append((name, measured, target, "ok" if passed else "MISSED", note))
        if not passed:
            self.missed += 1
        print(f"  {name}: {measured}  (target {target}){'' if passed else '  MISSED'}", flush=True)

    # ---- pacing ----

    def pacing(self):
        print(f"pacing: a real run over {PACING_HEADERS:,} headers on a pseudo-terminal",
              flush=True)
        board = self.make_board("pacing", PACING_HEADERS, 2, matches=2, skipped=1)
        mandated = int(board["mandated_ms"]) / 1000
        result = run([self.tool("postsift")], board["folder"], terminal=True)
        self.check(result, "the pacing run")
        over = result.wall - mandated
        self.figure(
            "pacing, output to a terminal",
            f"{result.wall:.3f} s for {mandated:.3f} s of waits, {100 * over / mandated:+.2f} %",
            f"0 to +{100 * PACING_SLACK:.0f} %",
            0 <= over <= PACING_SLACK * mandated,
            f"{board['matches']} deletions, {board['skipped_bases']} skipped base")
        floor = self.bare_sleeps(board)
        share = result.cpu / result.wall
        bare_share = floor[0] / floor[1]
        # A host whose bare sleeps cost no measurable processor time at all leaves nothing to
        # compare with: the run's own share is then taken against one tick of the clock.
        ratio = share / max(bare_share, 0.001 / floor[1])
        self.figure(
            "cpu share against bare sleeps",
            f"{ratio:.2f} x ({100 * share:.3f} % against {100 * bare_share:.3f} %)",
            f"<= {CPU_RATIO:g} x",
            ratio <= CPU_RATIO,
            f"{1000 * result.cpu:.0f} ms of cpu in {result.wall:.3f} s; the same waits slept bare "
            f"cost this host {1000 * floor[0]:.0f} ms of cpu in {floor[1]:.3f} s")
        self.figure(
            "terminal bytes per header, real run",
            f"{result.terminal_bytes / PACING_HEADERS:.2f}",
            f"<= {BYTES_PER_HEADER:g}",
            result.terminal_bytes / PACING_HEADERS <= BYTES_PER_HEADER,
            f"{result.terminal_bytes} bytes, reports of the deletions included")

    def bare_sleeps(self, board):
        """The host's own cost of the run's waits: (cpu seconds, wall seconds)."""
        waits = [f"1000x{2 + int(board['skipped_bases'])}", f"10x{board['headers']}",
                 f"1500x{board['matches']}"]
        start = time.monotonic()
        done = subprocess.run([self.tool("postsift_bare_sleeps")] + waits, check=True,
                              capture_output=True, text=True)
        wall = time.monotonic() - start
        return float(key_values(done.stdout)["cpu_s"]), wall

    # ---- cost, bytes and memory over the large board ----

    def large_board(self):
        print(f"cost: {COST_HEADERS:,} headers, a third of them reaching their text", flush=True)
        board = self.make_board("cost", COST_HEADERS, COST_BASES)
        small = self.make_board("small", SMALL_HEADERS, COST_BASES)
        nowait = [self.tool("postsift_fastclock")]
        batch = [self.tool("postsift")]
        minimal = [self.tool("postsift_minimal_reads"), board["message_directory"],
                   *board["base_files"].split(",")]
        out = os.path.join(board["folder"], "out.txt")

        def scan(folder=board["folder"], terminal=False):
            result = run(nowait, folder, terminal=terminal, stdout_path=out)
            self.check(result, "postsift_fastclock")
            return result

        def batch_run():
            result = run(batch, board["folder"], stdout_path=out)
            self.check(result, "the batch run")
            return result

        def floor():
            result = run(minimal, board["folder"], stdout_path=out)
            self.check(result, "postsift_minimal_reads")
            return result

        # The same work on both sides; a run into a file makes no wait, one on a terminal
        # makes every wait the board needs.
        first_scan, first_floor = scan(), floor()
        waits = key_values(first_scan.errors)
        reads = key_values(first_floor.errors)
        if int(waits["waits"]) != 0:
            sys.exit(f"bench: the run into a file waited {waits['waited_ms']} ms")
        if int(reads["headers"]) != COST_HEADERS or int(reads["texts"]) != int(board["live"]):
            sys.exit(f"bench: the minimal reads did {first_floor.errors.strip()}")

        batches, floors = self.side_by_side(batch_run, floor)
        scan_wall = statistics.median(r.wall for r in batches)
        floor_wall = statistics.median(r.wall for r in floors)
        ratio = scan_wall / floor_wall
        self.figure(
            "batch run against its reads",
            f"{ratio:.2f} x ({1000 * scan_wall:.0f} ms against {1000 * floor_wall:.0f} ms)",
            f"<= {COST_RATIO:g} x",
            ratio <= COST_RATIO,
            f"medians of {self.rounds}; cpu {1000 * statistics.median(r.cpu for r in batches):.0f}"
            f" against {1000 * statistics.median(r.cpu for r in floors):.0f} ms; "
            f"{reads['lines']} lines read")
        scans = [first_scan, scan(), scan()]

        print("bytes and memory: postsift_fastclock on a pseudo-terminal", flush=True)
        on_terminal = scan(terminal=True)
        terminal_waits = key_values(on_terminal.errors)
        if int(terminal_waits["waited_ms"]) != int(board["mandated_ms"]):
            sys.exit(f"bench: the run on a terminal waited {terminal_waits['waited_ms']} ms, the "
                     f"board needs {board['mandated_ms']}")
        per_header = on_terminal.terminal_bytes / COST_HEADERS
        self.figure("terminal bytes per header", f"{per_header:.2f}", f"<= {BYTES_PER_HEADER:g}",
                    per_header <= BYTES_PER_HEADER,
                    f"{on_terminal.terminal_bytes} bytes over {COST_HEADERS:,} headers")

        small_file = [scan(folder=small["folder"]) for _ in range(3)]
        small_terminal = [scan(folder=small["folder"], terminal=True) for _ in range(3)]
        for where, large_runs, small_runs in (("file", scans, small_file),
                                              ("terminal", [on_terminal], small_terminal)):
            large_peak = max(r.peak_kib for r in large_runs)
            small_peak = max(r.peak_kib for r in small_runs)
            spread = large_peak - small_peak
            self.figure(
                f"peak memory, output to a {where}",
                f"{large_peak} KiB over {COST_HEADERS:,}, {small_peak} KiB over "
                f"{SMALL_HEADERS:,} headers: {spread:+d} KiB",
                f"within {MEMORY_SPREAD_KIB} KiB",
                abs(spread) <= MEMORY_SPREAD_KIB)

    # ---- review: the list of hits, and --delete of it ----

    def review(self):
        print(f"review: {REVIEW_HEADERS:,} headers, {REVIEW_HITS:,} of them hits", flush=True)
        board = self.make_board("review", REVIEW_HEADERS, COST_BASES, matches=REVIEW_HITS)
        folder = board["folder"]
        out = os.path.join(folder, "out.txt")
        hits = os.path.join(folder, "hits.txt")
        postsift = self.tool("postsift")

        def dry_run(listing, terminal=False):
            if os.path.exists(hits):
                os.remove(hits)
            argv = [postsift, "--dry-run"] + (["--hits", "hits.txt"] if listing else [])
            result = run(argv, folder, terminal=terminal, stdout_path=out)
            self.check(result, "the dry run" + (" with --hits" if listing else "") +
                       (" on a terminal" if terminal else ""))
            return result

        dry_run(False)
        dry_run(True)
        plain, listed = self.side_by_side(lambda: dry_run(False), lambda: dry_run(True))
        with open(hits, "rb") as f:
            lines = f.read().count(b"\r\n")
        if lines != int(board["matches"]):
            sys.exit(f"bench: the list holds {lines} lines, the board {board['matches']} hits")
        plain_wall = statistics.median(r.wall for r in plain)
        listed_wall = statistics.median(r.wall for r in listed)
        ratio = listed_wall / plain_wall
        self.figure(
            "dry run with --hits against without",
            f"{ratio:.3f} x ({1000 * listed_wall:.0f} ms against {1000 * plain_wall:.0f} ms)",
            f"<= {HITS_RATIO:g} x",
            ratio <= HITS_RATIO,
            f"medians of {self.rounds}, alternating; {lines:,} hits listed over "
            f"{REVIEW_HEADERS:,} headers")

        # Typed at a terminal, as the README shows it: the screen is drawn at most once a
        # display frame, and the run takes about the time of its batch run.
        batch, watched = self.side_by_side(lambda: dry_run(True),
                                           lambda: dry_run(True, terminal=True))
        watched_wall = statistics.median(r.wall for r in watched)
        batch_wall = statistics.median(r.wall for r in batch)
        ratio = watched_wall / batch_wall
        self.figure(
            "--hits on a terminal against a file",
            f"{ratio:.3f} x ({1000 * watched_wall:.0f} ms against {1000 * batch_wall:.0f} ms)",
            f"<= {LISTING_ON_TERMINAL_RATIO:g} x",
            ratio <= LISTING_ON_TERMINAL_RATIO,
            f"medians of {self.rounds}, alternating, the real binary over {REVIEW_HEADERS:,} "
            f"headers; {statistics.median(r.terminal_bytes for r in watched):,.0f} bytes to the "
            f"terminal; its waits would take {REVIEW_HEADERS * 10 / 1000 + 1.5 * lines:,.0f} s")

        # The board as the list found it before each --delete, and no journal yet.
        headers = sorted(glob.glob(os.path.join(board["message_directory"], "*.hdr")))
        saved = {}
        for path in headers:
            with open(path, "rb") as f:
                saved[path] = f.read()
        journal = os.path.join(folder, "DELETED.LOG")

        def delete():
            for path, data in saved.items():
                with open(path, "wb") as f:
                    f.write(data)
            if os.path.exists(journal):
                os.remove(journal)
            result = run([self.tool("postsift_timed_syncs"), "--delete", "hits.txt"], folder,
                         stdout_path=out)
            self.check(result, "--delete")
            facts = key_values(result.errors)
            return result.wall, float(facts["sync_ms"]) / 1000, int(facts["syncs"])

        delete()
        runs = [delete() for _ in range(self.rounds)]
        wall = statistics.median(w for w, _, _ in runs)
        synced = statistics.median(s for _, s, _ in runs)
        syncs = runs[0][2]
        per_line = 1000 * wall / lines
        sync_per_line = 1000 * synced / lines
        work_per_line = per_line - sync_per_line
        self.figure(
            "--delete of the list, a line",
            f"{per_line:.3f} ms ({1000 * wall:.0f} ms for {lines:,} lines)",
            "measured",
            True,
            f"medians of {self.rounds}; each line checked, journalled and its bit set, "
            f"{syncs} forced writes in all")
        self.figure(
            "--delete, its forced writes, a line",
            f"{sync_per_line:.3f} ms ({1000 * synced:.0f} ms in {syncs} forced writes)",
            "measured",
            True,
            "DELETED.LOG forced once for every group of lines, before their bits")
        self.figure(
            "--delete, its work besides them, a line",
            f"{work_per_line:.3f} ms",
            f"<= {DELETE_WORK_MS:g} ms",
            work_per_line <= DELETE_WORK_MS)

    # ---- runs: a journal of many runs ----

    def runs(self):
        print(f"runs: a journal of {JOURNAL_RUNS:,} runs of a line each", flush=True)
        board = self.make_board("runs", 100, 1)
        folder = board["folder"]
        journal = os.path.join(folder, "DELETED.LOG")
        host = os.path.join(board["message_directory"], board["base_files"].split(",")[0] + ".hdr")
        tail = ("\t2027-01-01 00:00:00\t1\tGeneral\t1\tSPAM\tALL\tNote\t\"SPAM\" in From Field\t"
                f"{host}\t{host}\t0\tfnv1a64:0000000000000001\r\n")
        with open(journal, "w", encoding="ascii", newline="") as f:
            chunk = []
            for i in range(JOURNAL_RUNS):
                day, rest = divmod(i, 86400)
                chunk.append(f"2027-{1 + day // 28:02d}-{1 + day % 28:02d} {rest // 3600:02d}:"
                             f"{rest // 60 % 60:02d}:{rest % 60:02d}.000 pid 4242{tail}")
                if len(chunk) == 100_000:
                    f.write("".join(chunk))
                    chunk = []
            f.write("".join(chunk))
        size_mb = os.path.getsize(journal) / 1e6
        out = os.path.join(folder, "out.txt")
        nowait = self.tool("postsift_fastclock")
        listed = run([nowait, "--undelete", "--list"], folder, stdout_path=out)
        self.check(listed, "--undelete --list")
        self.figure(
            "--undelete --list, peak memory",
            f"{listed.peak_kib} KiB ({listed.wall:.2f} s)",
            f"< {JOURNAL_RUNS_KIB} KiB",
            listed.peak_kib < JOURNAL_RUNS_KIB,
            f"{JOURNAL_RUNS:,} runs that do not interleave, a journal of {size_mb:.0f} MB")
        # A prefix that names every run: refused with the first of them, after its passes.
        named = run([nowait, "--undelete", "--run", "2027"], folder, stdout_path=out)
        if named.code != 2 or f"names {JOURNAL_RUNS} runs" not in named.errors:
            sys.exit(f"bench: the prefix --run ended with {named.code}\n{named.errors[:500]}")
        self.figure(
            "--undelete --run PREFIX, every run named",
            f"{named.wall:.2f} s, {named.peak_kib} KiB",
            f"< {JOURNAL_RUNS_KIB} KiB",
            named.peak_kib < JOURNAL_RUNS_KIB,
            "one pass over the journal; linear in its runs")
        one = run([nowait, "--undelete", "--run", "2027-01-10 12:00:00"], folder, stdout_path=out)
        if one.code != 10:  # the one run named, its line's check made up: not restored
            sys.exit(f"bench: the --run of one run ended with {one.code}\n{one.errors[:500]}")
        self.figure(
            "--undelete --run PREFIX, one run named",
            f"{one.wall:.2f} s, {one.peak_kib} KiB",
            f"< {JOURNAL_RUNS_KIB} KiB",
            one.peak_kib < JOURNAL_RUNS_KIB,
            "three passes over the journal: the run, its stretch, its lines")
        os.remove(journal)

    def summary(self):
        print()
        print(f"{'figure':<40} {'measured':<60} {'target':<16} result")
        for name, measured, target, verdict, _ in self.rows:
            print(f"{name:<40} {measured:<60} {target:<16} {verdict}")
        notes = [(name, note) for name, _, _, _, note in self.rows if note]
        for name, note in notes:
            print(f"  {name}: {note}")
        print()
        print(f"{len(self.rows) - self.missed} passed, {self.missed} failed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--quick", action="store_true", help="leave out the real-time pacing runs")
    args = parser.parse_args()
    bench = Bench(args.build, args.rounds)
    os.makedirs(bench.boards, exist_ok=True)
    if not args.quick:
        bench.pacing()
    bench.large_board()
    bench.review()
    bench.runs()
    bench.summary()
    return 1 if bench.missed else 0


if __name__ == "__main__":
    sys.exit(main())
