#!/usr/bin/env python3
"""Checks the release archives of `make dist` as a sysop meets them: the members, their names,
bytes and line ends, POSTSIFT.DOC as a Windows sysop reads it (and what it shares with the
manual page), the licence, the exe's resources and the Windows version its header and imports
need against the one the DOC and the DIZ state, the static Linux binary, the Debian package
(lintian, an install, `man`), the manual page kept in the tree read by `man -l` from another
folder, and the sample configurations read by the program itself, on Linux and under wine,
pointed at a demo board.

usage: check_dist.py DIST_DIR DEMO_BOARD_TOOL VERSION TREE
"""
import gzip
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def lines_of(data, name):
    """The lines of a CR LF text; each must end in CR LF, nothing else."""
    check(data.endswith(b"\r\n"), f"{name}: does not end in CR LF")
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n")
    check(all(b"\n" not in l and b"\r" not in l for l in lines), f"{name}: a line end that is not CR LF")
    return lines


def ascii_text(lines, name, width):
    for number, line in enumerate(lines, 1):
        if not check(all(0x20 <= b < 0x7F for b in line), f"{name} line {number}: a byte outside printable ASCII: {line!r}"):
            break
    widest = max(len(l) for l in lines)
    check(widest <= width, f"{name}: a line of {widest} columns, more than {width}")


def zip_headers(data):
    """(flags, extra length, method, version needed) of every local and central header."""
    headers = []
    for match in re.finditer(b"PK\x03\x04", data):
        _, needed, flags, method = struct.unpack_from("<IHHH", data, match.start())
        extra = struct.unpack_from("<H", data, match.start() + 28)[0]
        headers.append(("local", flags, extra, method, needed))
    for match in re.finditer(b"PK\x01\x02", data):
        _, made, needed, flags, method = struct.unpack_from("<IHHHH", data, match.start())
        extra = struct.unpack_from("<H", data, match.start() + 30)[0]
        headers.append(("central", flags, extra, method, needed))
    return headers


def pe_facts(exe):
    """The machine, the link time, and the Windows versions (major, minor) the optional header
    states: the operating system's and the subsystem's."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    check(exe[pe:pe + 4] == b"PE\0\0", "POSTSIFT.EXE: not a PE file")
    machine, _, stamp = struct.unpack_from("<HHI", exe, pe + 4)
    optional = pe + 24
    os_version = struct.unpack_from("<HH", exe, optional + 40)
    subsystem_version = struct.unpack_from("<HH", exe, optional + 48)
    return machine, stamp, os_version, subsystem_version


# The Windows versions by name, as the DOC and the DIZ state them.
WINDOWS_VERSIONS = {"XP": (5, 1), "Vista": (6, 0), "7": (6, 1), "8": (6, 2), "8.1": (6, 3), "10": (10, 0), "11": (10, 0)}

# Calls of KERNEL32 and its kin that a Windows before the version named lacks: an exe that
# imports one fails there with a missing entry point.
NEEDS = {
    (6, 0): """AcquireSRWLockExclusive AcquireSRWLockShared CancelIoEx CancelSynchronousIo
        CompareStringEx CompareStringOrdinal CreateEventExW CreateMutexExW CreateSemaphoreExW
        CreateSymbolicLinkW CreateWaitableTimerExW FlsAlloc FlsFree FlsGetValue FlsSetValue
        GetConsoleScreenBufferInfoEx GetCurrentConsoleFontEx GetFileInformationByHandleEx
        GetFinalPathNameByHandleA GetFinalPathNameByHandleW GetLocaleInfoEx GetTickCount64
        GetUserDefaultLocaleName InitializeConditionVariable InitializeSRWLock
        InitOnceBeginInitialize InitOnceComplete InitOnceExecuteOnce LCMapStringEx
        QueryFullProcessImageNameW ReleaseSRWLockExclusive ReleaseSRWLockShared
        SetConsoleScreenBufferInfoEx SetFileInformationByHandle SleepConditionVariableCS
        SleepConditionVariableSRW WakeAllConditionVariable WakeConditionVariable""",
    (6, 1): """CreateRemoteThreadEx GetActiveProcessorCount GetCurrentProcessorNumberEx
        GetLogicalProcessorInformationEx GetThreadGroupAffinity QueryUnbiasedInterruptTime
        SetThreadGroupAffinity TryAcquireSRWLockExclusive TryAcquireSRWLockShared""",
    (6, 2): """CopyFile2 CreateFile2 GetCurrentThreadStackLimits GetOverlappedResultEx
        GetSystemTimePreciseAsFileTime PrefetchVirtualMemory SetThreadInformation WaitOnAddress
        WakeByAddressAll WakeByAddressSingle""",
    (10, 0): """CreatePseudoConsole GetThreadDescription MapViewOfFile3 SetThreadDescription
        VirtualAlloc2""",
}


def version_named(name):
    return "Windows " + next(n for n, v in WINDOWS_VERSIONS.items() if v == name)


def check_windows_version(name, exe, objdump_output, stated):
    """The header states the version that the DOC and the DIZ name, and nothing the exe
    imports needs a later one."""
    _, _, os_version, subsystem_version = pe_facts(exe)
    check(subsystem_version == stated, f"{name}: POSTSIFT.EXE's header states subsystem version {subsystem_version}, the DOC {stated}")
    check(os_version == stated, f"{name}: POSTSIFT.EXE's header states OS version {os_version}, the DOC {stated}")
    imported = set(re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)", objdump_output, re.M))
    check(imported, f"{name}: no imported call found in objdump's output")
    needed = max([v for v, calls in NEEDS.items() if imported & set(calls.split())], default=(5, 1))
    for version, calls in NEEDS.items():
        for call in sorted(imported & set(calls.split())):
            check(version <= stated, f"{name}: POSTSIFT.EXE imports {call}, which needs {version_named(version)}, later than the DOC states")
    check(needed == stated, f"{name}: POSTSIFT.EXE needs {version_named(needed)}, the DOC states {version_named(stated)}")


# Words that mean nothing on Windows: POSTSIFT.DOC has none of them.
LINUX_ONLY = [b"/srv", b"ln -s", b"cron", b"/dev/", b"/usr/"]


def check_windows_doc(name, doc, version):
    """POSTSIFT.DOC as a Windows sysop reads it: who it is for, the quick start, the nightly
    batch file with its IF ERRORLEVEL ladder from the highest code down, and no Linux."""
    text = b"\n".join(doc)
    check(doc and doc[0] == f"POSTSIFT.DOC - postsift {version} for Windows".encode(), f"{name} POSTSIFT.DOC: begins {doc[:1]!r}")
    check(b"POSTSIFT(1)" not in text and b"@" + b"PROJECT_VERSION" not in text, f"{name} POSTSIFT.DOC: a manual page's header or an unfilled version")
    for word in LINUX_ONLY:
        check(word not in text, f"{name} POSTSIFT.DOC: speaks of {word.decode()}, which means nothing on Windows")
    for section in [b"QUICK START", b"THE NIGHTLY BATCH FILE", b"THE CONFIGURATION FILE", b"EXIT CODES", b"DELETED.LOG AND UNDELETE", b"WINDOWS VERSIONS", b"LICENCE"]:
        check(section in doc, f"{name} POSTSIFT.DOC: no section {section.decode()}")
    start = text.split(b"\nQUICK START\n", 1)[-1].split(b"\nRUNNING IT\n", 1)[0]
    for step in [b"C:\\POSTSIFT", b"POSTSIFT --dry-run", b"ASK", b"AUTO"]:
        check(step in start, f"{name} POSTSIFT.DOC: the quick start does not say {step.decode()}")
    check(start.find(b"--dry-run") < start.find(b"ASK mode") < start.find(b"AUTO"), f"{name} POSTSIFT.DOC: the quick start is not dry run, then ASK, then AUTO")
    ladder = [int(n) for n in re.findall(rb"^\s*IF ERRORLEVEL (\d+) GOTO \w+$", text, re.M)]
    check(ladder == sorted(ladder, reverse=True) and len(set(ladder)) == len(ladder), f"{name} POSTSIFT.DOC: the IF ERRORLEVEL ladder is not from the highest code down: {ladder}")
    for code in [255, 106, 10]:
        check(code in ladder, f"{name} POSTSIFT.DOC: the IF ERRORLEVEL ladder has no step for {code}")
    if ladder:
        check(any(106 < c < 255 for c in ladder) and any(10 < c < 106 for c in ladder) and ladder[-1] == 1,
              f"{name} POSTSIFT.DOC: the run-time errors (2 to 6, 12 to 105, 150 to 162) fall through the ladder: {ladder}")
    stated = re.search(rb"runs on Windows (\S+) or later", normalised(text))
    if not check(stated and stated.group(1).decode() in WINDOWS_VERSIONS, f"{name} POSTSIFT.DOC: states no Windows version it needs"):
        return None
    return WINDOWS_VERSIONS[stated.group(1).decode()]


def normalised(text):
    return b" ".join(text.split())


def section_of(lines, heading, end_heading=None):
    """The lines under a heading of a rendered manual, up to the next heading."""
    body, inside = [], False
    for line in lines:
        if line == heading:
            inside = True
        elif inside and line[:1].isalpha() and line.upper() == line and not line.startswith(b" "):
            break
        elif inside:
            body.append(line)
    return b"\n".join(body)


def check_shared_with_manual(name, doc, manual):
    """What POSTSIFT.DOC shares with the manual page reads the same in both: the exit codes, the
    configuration's lines, the fields of DELETED.LOG, what --whole-words does."""
    shown = subprocess.run(["groff", "-man", "-Tascii", "-rLL=78n", "-P", "-cbuo"], input=manual, capture_output=True).stdout
    man_lines = shown.decode("ascii", "replace").encode().splitlines()
    doc_text = normalised(b"\n".join(doc))
    # The one thing each document says in its host's words is how a run is broken off, the
    # string psBreak that each defines: the manual's exit codes are compared with it left open.
    placeholder = b"PSBREAKWORDS"
    opened = re.sub(rb"(?m)^\.ds psBreak .*$", b".ds psBreak " + placeholder, manual)
    check(opened != manual, "manual page: no .ds psBreak line")
    shown_open = subprocess.run(["groff", "-man", "-Tascii", "-rLL=78n", "-P", "-cbuo"], input=opened, capture_output=True).stdout
    exit_codes = normalised(section_of(shown_open.decode("ascii", "replace").encode().splitlines(), b"EXIT STATUS"))
    pattern = re.escape(exit_codes).replace(re.escape(placeholder), rb".+?")
    check(exit_codes and re.search(pattern, normalised(section_of(doc, b"EXIT CODES"))), f"{name} POSTSIFT.DOC: its exit codes differ from the manual page's")
    man_text = normalised(b"\n".join(man_lines))
    for first, last in [(b"Line 1 ", b"and its ERRORS.LOG entry."), (b"Each line is UTF-8 text", b"when the log is shown."),
                        (b"Without it a word is found", b"it is refused (exit status 2).")]:
        piece = re.search(re.escape(first) + b".*?" + re.escape(last), man_text)
        if check(piece, f"manual page: no {first.decode()!r} ... {last.decode()!r}"):
            check(piece.group(0) in doc_text, f"{name} POSTSIFT.DOC: {first.decode()!r} ... differs from the manual page")


def check_licence(name, text):
    check(text.startswith(b"Copyright (c) ") and b" the postsift authors\n" in text.split(b"\n\n")[0] + b"\n",
          f"{name}: no copyright line of the postsift authors")
    check(b"Permission is hereby granted, free of charge, to any person obtaining a copy" in text
          and b'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND' in text, f"{name}: not the MIT (Expat) licence")


def check_windows_zip(path, bits, version, manual):
    name = os.path.basename(path)
    data = open(path, "rb").read()
    expected = ["FILE_ID.DIZ", "LICENSE.TXT", "POSTSIFT.CFG", "POSTSIFT.DOC", "POSTSIFT.EXE"]
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        check(names == expected, f"{name}: members {names}, not {expected}")
        for info in archive.infolist():
            check(re.fullmatch(r"[A-Z0-9_]{1,8}\.[A-Z0-9_]{1,3}", info.filename), f"{name}: {info.filename} is no 8.3 name")
        members = {n: archive.read(n) for n in names}
    for kind, flags, extra, method, needed in zip_headers(data):
        check(method == 8, f"{name}: a {kind} header with method {method}, not deflate")
        check(flags & 0x0800 == 0, f"{name}: a {kind} header with the UTF-8 flag")
        check(extra == 0, f"{name}: a {kind} header with extra fields (zip64 or host extras)")
        check(needed == 20, f"{name}: a {kind} header that needs version {needed}")
    check(b"PK\x06\x06" not in data and b"PK\x06\x07" not in data, f"{name}: zip64 end records")

    doc = lines_of(members.get("POSTSIFT.DOC", b""), f"{name} POSTSIFT.DOC")
    ascii_text(doc, f"{name} POSTSIFT.DOC", 79)
    stated = check_windows_doc(name, doc, version)
    check_shared_with_manual(name, doc, manual)

    licence = members.get("LICENSE.TXT", b"")
    lines_of(licence, f"{name} LICENSE.TXT")
    check_licence(f"{name} LICENSE.TXT", licence.replace(b"\r\n", b"\n"))

    diz = lines_of(members.get("FILE_ID.DIZ", b""), f"{name} FILE_ID.DIZ")
    check(len(diz) <= 10, f"{name} FILE_ID.DIZ: {len(diz)} lines, more than 10")
    ascii_text(diz, f"{name} FILE_ID.DIZ", 45)
    check(diz[0].startswith(f"POSTSIFT v{version} - ".encode()), f"{name} FILE_ID.DIZ: begins {diz[0]!r}")
    flat = b" ".join(diz)
    check(b"Windows console program" in flat and b"not for DOS" in flat, f"{name} FILE_ID.DIZ: does not say it is a Windows console program, not for DOS")
    check(b"Freeware, MIT licence" in flat, f"{name} FILE_ID.DIZ: does not say \"Freeware, MIT licence\"")
    diz_version = re.search(rb"for (?:Windows )?(\S+) or later", flat)
    check(diz_version and stated and WINDOWS_VERSIONS.get(diz_version.group(1).decode()) == stated,
          f"{name} FILE_ID.DIZ: does not name the Windows version that POSTSIFT.DOC states")

    cfg = lines_of(members.get("POSTSIFT.CFG", b""), f"{name} POSTSIFT.CFG")
    check(len(cfg) == 8 and cfg[0] == b"C:\\RENEGADE\\" and cfg[2].upper() == b"ASK" and cfg[3::2] == [b"1", b"1", b"0"],
          f"{name} POSTSIFT.CFG: not C:\\RENEGADE\\, ASK, one user, one word, no skipped base: {cfg!r}")

    exe = members.get("POSTSIFT.EXE", b"MZ" + b"\0" * 64)
    machine, stamp, _, _ = pe_facts(exe)
    check(machine == {64: 0x8664, 32: 0x14C}[bits], f"{name}: POSTSIFT.EXE is for machine {machine:#x}")
    check(stamp == 0, f"{name}: POSTSIFT.EXE has the link time {stamp}")
    # The DLLs it imports are the system's own: nothing of the compiler's runtime.
    with tempfile.NamedTemporaryFile(suffix=".exe") as file:
        file.write(exe)
        file.flush()
        objdump = {64: "x86_64-w64-mingw32-objdump", 32: "i686-w64-mingw32-objdump"}[bits]
        headers = subprocess.run([objdump, "-p", file.name], capture_output=True, text=True).stdout
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    check(dlls, f"{name}: POSTSIFT.EXE imports nothing that objdump shows")
    if stated:
        check_windows_version(name, exe, headers, stated)
    for dll in dlls:
        check(dll.lower() in {"kernel32.dll", "msvcrt.dll", "shell32.dll", "winmm.dll", "user32.dll", "advapi32.dll"},
              f"{name}: POSTSIFT.EXE imports {dll}: not linked statically")
    for key, value in [("ProductName", "postsift"), ("FileVersion", version), ("ProductVersion", version),
                       ("OriginalFilename", "POSTSIFT.EXE"), ("FileDescription", "postsift - ")]:
        pattern = (key + "\0").encode("utf-16-le") + b"(?:\0\0)?" + value.encode("utf-16-le")
        check(re.search(pattern, exe), f"{name}: POSTSIFT.EXE has no {key} {value!r} in its version resource")
    manifest = re.search(rb"<assembly.*?</assembly>", exe, re.S)
    if check(manifest, f"{name}: POSTSIFT.EXE has no manifest"):
        text = manifest.group(0)
        check(len(re.findall(rb"<supportedOS Id=", text)) == 5, f"{name}: the manifest does not declare the supported Windows versions")
        check(b'level="asInvoker"' in text and b'uiAccess="false"' in text, f"{name}: the manifest asks for elevation")
        for setting in [b"activeCodePage", b"longPathAware", b"dpiAware", b"heapType"]:
            check(setting not in text, f"{name}: the manifest sets {setting.decode()}")
    return members


def check_linux_tar(path, version):
    name = os.path.basename(path)
    top = f"postsift-{version}"
    expected = {top: 0o755, f"{top}/bin": 0o755, f"{top}/bin/postsift": 0o755, f"{top}/share": 0o755,
                f"{top}/share/man": 0o755, f"{top}/share/man/man1": 0o755,
                f"{top}/share/man/man1/postsift.1": 0o644, f"{top}/README.md": 0o644, f"{top}/LICENSE": 0o644,
                f"{top}/postsift.cfg": 0o644}
    members = {}
    with tarfile.open(path) as archive:
        infos = archive.getmembers()
        names = [i.name for i in infos]
        check(names == sorted(names), f"{name}: members not sorted: {names}")
        check({i.name: i.mode for i in infos} == expected, f"{name}: members {[(i.name, oct(i.mode)) for i in infos]}")
        for info in infos:
            check(info.uid == 0 and info.gid == 0 and info.uname in ("", "root") and info.gname in ("", "root"),
                  f"{name}: {info.name} is owned by {info.uname or info.uid}")
            check(info.mtime == int(os.environ["SOURCE_DATE_EPOCH"]), f"{name}: {info.name} has the time {info.mtime}")
            if info.isfile():
                members[info.name[len(top) + 1:]] = archive.extractfile(info).read()
    binary = members.get("bin/postsift", b"")
    check(binary.startswith(b"\x7fELF"), f"{name}: bin/postsift is not an ELF binary")
    check(b"/lib64/ld-linux" not in binary and b"GLIBC_2." not in binary, f"{name}: bin/postsift is linked dynamically")
    manual = members.get("share/man/man1/postsift.1", b"")
    check(f'"postsift {version}"'.encode() in manual.split(b"\n")[0], f"{name}: the manual page is not that of {version}")
    cfg = members.get("postsift.cfg", b"").split(b"\n")
    check(cfg[0].startswith(b"/") and cfg[0].endswith(b"/") and b"\r" not in b"".join(cfg), f"{name}: postsift.cfg: {cfg!r}")
    check(len(cfg) == 12 and cfg[-1] == b"" and b"C:" in b" ".join(cfg[8:]) and b"ln -s" in b" ".join(cfg[8:]),
          f"{name}: postsift.cfg does not say in three lines after its last count how a board's DOS paths are found: {cfg!r}")
    check_licence(f"{name} LICENSE", members.get("LICENSE", b""))
    return members


def check_deb(path, version, scratch, dos_paths):
    name = os.path.basename(path)
    lintian = shutil.which("lintian")
    if check(lintian, "lintian is not installed: the package cannot be checked"):
        run = subprocess.run([lintian, "--fail-on", "error", path], capture_output=True, text=True)
        errors = [l for l in run.stdout.splitlines() if l.startswith("E:")]
        check(run.returncode == 0 and not errors, f"{name}: lintian (exit {run.returncode}):\n{run.stdout}{run.stderr}")
    contents = subprocess.run(["dpkg-deb", "--contents", path], capture_output=True, text=True, check=True).stdout
    for file in ["./usr/bin/postsift", "./usr/share/man/man1/postsift.1.gz", "./usr/share/doc/postsift/copyright",
                 "./usr/share/doc/postsift/changelog.gz", "./usr/share/doc/postsift/examples/postsift.cfg",
                 "./usr/share/doc/postsift/README.md.gz", "./usr/share/doc/postsift/README.Debian"]:
        check(re.search(r" root/root .* " + re.escape(file) + "$", contents, re.M), f"{name}: no {file} owned by root")
    # Installed into a root of its own, against the host's package database: the dependencies
    # are the host's, nothing of the host changes.
    root = os.path.join(scratch, "root")
    admin = os.path.join(root, "var/lib/dpkg")
    for folder in ["info", "updates", "triggers"]:
        os.makedirs(os.path.join(admin, folder))
    shutil.copy("/var/lib/dpkg/status", os.path.join(admin, "status"))
    run = subprocess.run(["dpkg", "--root=" + root, "--force-not-root", "--force-script-chrootless", "-i", path],
                         capture_output=True, text=True)
    check(run.returncode == 0, f"{name}: dpkg -i failed:\n{run.stdout}{run.stderr}")
    doc = os.path.join(root, "usr/share/doc/postsift")
    copyright = open(os.path.join(doc, "copyright"), encoding="ascii").read()
    check(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
          and re.search(r"^Files: \*\nCopyright: .*the postsift authors\nLicense: Expat\n Permission is hereby granted", copyright, re.M),
          f"{name}: copyright is not the machine-readable form with License: Expat:\n{copyright}")
    readme = gzip.open(os.path.join(doc, "README.md.gz")).read()
    check(readme.startswith(b"# postsift\n"), f"{name}: README.md.gz is not the README")
    debian = open(os.path.join(doc, "README.Debian"), "rb").read()
    check(dos_paths and dos_paths in debian, f"{name}: README.Debian does not say how a board's DOS paths are found")
    shown = subprocess.run(["man", "--manpath=" + os.path.join(root, "usr/share/man"), "postsift"],
                           capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
    check(shown.returncode == 0 and "postsift" in shown.stdout and "EXIT STATUS" in shown.stdout,
          f"{name}: man postsift does not find the page:\n{shown.stderr}")
    return os.path.join(root, "usr/bin/postsift")


def check_tree_manual(tree, version, shipped):
    """The manual page kept in the tree reads whole with `man -l` from a folder that is not the
    tree's: no error, no include left, the version in its footer, and the very page shipped."""
    page = os.path.join(tree, "doc", "postsift.1")
    shown = subprocess.run(["man", "-l", page], cwd="/tmp", capture_output=True, text=True,
                           env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
    lines = shown.stdout.rstrip("\n").splitlines()
    check(shown.returncode == 0 and shown.stderr == "", f"man -l doc/postsift.1 from /tmp: exit {shown.returncode}:\n{shown.stderr}")
    check(lines and re.match(rf"postsift {re.escape(version)}\s+POSTSIFT\(1\)$", lines[-1]),
          f"man -l doc/postsift.1: its footer is {lines[-1:]!r}, not postsift {version}")
    check("EXIT STATUS" in shown.stdout and "DELETED.LOG AND UNDELETE" in shown.stdout and "Line 1" in shown.stdout,
          "man -l doc/postsift.1: the page is not whole")
    check(os.path.exists(page) and open(page, "rb").read() == shipped, "doc/postsift.1 is not the page the tar.gz ships")


def run_sample(command, folder, cfg_name, cfg, what, env=None):
    with open(os.path.join(folder, cfg_name), "wb") as file:
        file.write(cfg)
    run = subprocess.run(command + [cfg_name], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                         env=env)
    output = run.stdout.decode("latin-1")
    check(run.returncode == 0 and "Search for UNWANTED Messages is Complete" in output and "End of run: completed." in output,
          f"{what}: the sample configuration was not read to the end (exit {run.returncode}):\n{output}\n{run.stderr.decode('latin-1')}")


def runs_32_bit_programs():
    """Whether this host's kernel starts the 32-bit wine (some run no 32-bit programs at all)."""
    try:
        return subprocess.run(["/usr/lib/wine/wine", "--version"], capture_output=True).returncode == 0
    except OSError:
        return False


def main():
    dist, demo_tool, version, tree = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([demo_tool, os.path.join(scratch, "demo")], check=True, capture_output=True)
        board = os.path.join(scratch, "demo", "board") + "/"
        tar = check_linux_tar(os.path.join(dist, f"postsift-{version}-linux-x86_64.tar.gz"), version)
        manual = tar.get("share/man/man1/postsift.1", b"")
        check_tree_manual(tree, version, manual)
        zips = {bits: check_windows_zip(os.path.join(dist, f"postsift-{version}-win{bits}.zip"), bits, version, manual) for bits in (64, 32)}
        dos_paths = b"\n".join(tar.get("postsift.cfg", b"").split(b"\n")[8:11])
        installed = check_deb(os.path.join(dist, f"postsift_{version}_amd64.deb"), version, scratch, dos_paths)

        # Each sample as shipped, its first line pointed at the demo board.
        linux = os.path.join(scratch, "linux")
        os.makedirs(linux)
        static = os.path.join(linux, "postsift")
        open(static, "wb").write(tar.get("bin/postsift", b""))
        os.chmod(static, 0o755)
        cfg = tar.get("postsift.cfg", b"").split(b"\n", 1)
        run_sample([static], linux, "postsift.cfg", board.encode() + b"\n" + cfg[-1], "the Linux tar.gz")
        run_sample([installed], linux, "postsift.cfg", board.encode() + b"\n" + cfg[-1], "the Debian package")
        # Debian keeps wine64 in /usr/lib/wine; /usr/bin/wine goes through the 32-bit loader.
        wine = {64: shutil.which("wine64") or shutil.which("wine64", path="/usr/lib/wine") or shutil.which("wine"),
                32: shutil.which("wine")}
        for bits, members in zips.items():
            if not check(wine[bits], "wine is not installed: the Windows samples cannot be read"):
                continue
            if bits == 32 and not runs_32_bit_programs():
                print("check_dist: this host runs no 32-bit programs: the win32 zip's sample was not run")
                continue
            folder = os.path.join(scratch, f"win{bits}")
            os.makedirs(folder)
            open(os.path.join(folder, "POSTSIFT.EXE"), "wb").write(members.get("POSTSIFT.EXE", b""))
            cfg = members.get("POSTSIFT.CFG", b"").split(b"\r\n", 1)
            line1 = ("Z:" + board.replace("/", "\\")).encode()
            env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.join(scratch, f"prefix{bits}"))
            if bits == 32:
                env["WINEARCH"] = "win32"
            subprocess.run([wine[bits], "wineboot", "--init"], env=env, capture_output=True, timeout=300)
            run_sample([wine[bits], "POSTSIFT.EXE"], folder, "POSTSIFT.CFG", line1 + b"\r\n" + cfg[-1], f"the win{bits} zip",
                       env)
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
    for failure in failures:
        print("FAIL:", failure)
    print(f"check_dist: {'failed' if failures else 'all archives as expected'}")
    return 1 if failures else 0


sys.exit(main())
