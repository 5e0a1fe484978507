#!/usr/bin/env python3
"""Checks the release archives of `make dist` as a sysop meets them: the members, their names,
bytes and line ends, the exe's resources, the static Linux binary, the Debian package (lintian,
an install, `man`), and the sample configurations read by the program itself, on Linux and
under wine, pointed at a demo board.

usage: check_dist.py DIST_DIR DEMO_BOARD_TOOL VERSION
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
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    check(exe[pe:pe + 4] == b"PE\0\0", "POSTSIFT.EXE: not a PE file")
    machine, _, stamp = struct.unpack_from("<HHI", exe, pe + 4)
    return machine, stamp


def check_windows_zip(path, bits, version):
    name = os.path.basename(path)
    data = open(path, "rb").read()
    expected = ["FILE_ID.DIZ", "POSTSIFT.CFG", "POSTSIFT.DOC", "POSTSIFT.EXE"]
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
    text = b"\n".join(doc)
    check(b"EXIT STATUS" in text and b"postsift " + version.encode() in text, f"{name} POSTSIFT.DOC: not the manual of {version}")
    check(b"@" + b"PROJECT_VERSION" not in text, f"{name} POSTSIFT.DOC: the version was not filled in")

    diz = lines_of(members.get("FILE_ID.DIZ", b""), f"{name} FILE_ID.DIZ")
    check(len(diz) <= 10, f"{name} FILE_ID.DIZ: {len(diz)} lines, more than 10")
    ascii_text(diz, f"{name} FILE_ID.DIZ", 45)
    check(diz[0].startswith(f"POSTSIFT v{version} - ".encode()), f"{name} FILE_ID.DIZ: begins {diz[0]!r}")
    flat = b" ".join(diz)
    check(b"Windows console program" in flat and b"not for DOS" in flat, f"{name} FILE_ID.DIZ: does not say it is a Windows console program, not for DOS")

    cfg = lines_of(members.get("POSTSIFT.CFG", b""), f"{name} POSTSIFT.CFG")
    check(len(cfg) == 8 and cfg[0] == b"C:\\RENEGADE\\" and cfg[2].upper() == b"ASK" and cfg[3::2] == [b"1", b"1", b"0"],
          f"{name} POSTSIFT.CFG: not C:\\RENEGADE\\, ASK, one user, one word, no skipped base: {cfg!r}")

    exe = members.get("POSTSIFT.EXE", b"MZ" + b"\0" * 64)
    machine, stamp = pe_facts(exe)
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
                f"{top}/share/man/man1/postsift.1": 0o644, f"{top}/README.md": 0o644, f"{top}/postsift.cfg": 0o644}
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
    return members


def check_deb(path, version, scratch):
    name = os.path.basename(path)
    lintian = shutil.which("lintian")
    if check(lintian, "lintian is not installed: the package cannot be checked"):
        run = subprocess.run([lintian, "--fail-on", "error", path], capture_output=True, text=True)
        errors = [l for l in run.stdout.splitlines() if l.startswith("E:")]
        check(run.returncode == 0 and not errors, f"{name}: lintian (exit {run.returncode}):\n{run.stdout}{run.stderr}")
    contents = subprocess.run(["dpkg-deb", "--contents", path], capture_output=True, text=True, check=True).stdout
    for file in ["./usr/bin/postsift", "./usr/share/man/man1/postsift.1.gz", "./usr/share/doc/postsift/copyright",
                 "./usr/share/doc/postsift/changelog.gz", "./usr/share/doc/postsift/examples/postsift.cfg"]:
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
    copyright = open(os.path.join(root, "usr/share/doc/postsift/copyright"), encoding="ascii").read()
    check("No licence has been granted" in copyright and "postsift" in copyright, f"{name}: copyright: {copyright}")
    shown = subprocess.run(["man", "--manpath=" + os.path.join(root, "usr/share/man"), "postsift"],
                           capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
    check(shown.returncode == 0 and "postsift" in shown.stdout and "EXIT STATUS" in shown.stdout,
          f"{name}: man postsift does not find the page:\n{shown.stderr}")
    return os.path.join(root, "usr/bin/postsift")


def run_sample(command, folder, cfg_name, cfg, what, env=None):
    with open(os.path.join(folder, cfg_name), "wb") as file:
        file.write(cfg)
    run = subprocess.run(command + [cfg_name], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                         env=env)
    output = run.stdout.decode("latin-1")
    check(run.returncode == 0 and "Search for UNWANTED Messages is Complete" in output and "End of run: completed." in output,
          f"{what}: the sample configuration was not read to the end (exit {run.returncode}):\n{output}\n{run.stderr.decode('latin-1')}")


def main():
    dist, demo_tool, version = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([demo_tool, os.path.join(scratch, "demo")], check=True, capture_output=True)
        board = os.path.join(scratch, "demo", "board") + "/"
        zips = {bits: check_windows_zip(os.path.join(dist, f"postsift-{version}-win{bits}.zip"), bits, version) for bits in (64, 32)}
        tar = check_linux_tar(os.path.join(dist, f"postsift-{version}-linux-x86_64.tar.gz"), version)
        installed = check_deb(os.path.join(dist, f"postsift_{version}_amd64.deb"), version, scratch)

        # Each sample as shipped, its first line pointed at the demo board.
        linux = os.path.join(scratch, "linux")
        os.makedirs(linux)
        static = os.path.join(linux, "postsift")
        open(static, "wb").write(tar.get("bin/postsift", b""))
        os.chmod(static, 0o755)
        cfg = tar.get("postsift.cfg", b"").split(b"\n", 1)
        run_sample([static], linux, "postsift.cfg", board.encode() + b"\n" + cfg[-1], "the Linux tar.gz")
        run_sample([installed], linux, "postsift.cfg", board.encode() + b"\n" + cfg[-1], "the Debian package")
        wine = {64: shutil.which("wine64") or shutil.which("wine"), 32: shutil.which("wine")}
        for bits, members in zips.items():
            if not check(wine[bits], "wine is not installed: the Windows samples cannot be read"):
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
