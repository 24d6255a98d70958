#!/usr/bin/env python3
"""Starts the Windows editor from the release zip as a user would, under Wine and Xvfb.

    startup-check.py ZIP WORKDIR [--screenshot PNG]

Needs an X display (xvfb-run), xdotool, ImageMagick's import and Wine. In WORKDIR
(emptied first) it unpacks the zip, makes a fresh Wine prefix in which nothing
else is installed (only Arial is mapped to the metric-compatible Liberation Sans,
as tests/windows/wine-prefix.sh does for every test prefix), copies the sample
GDB and points the unpacked Temp\\Setting.ini at it through a Z:\\ path. Then:

- vardolin-kit.exe shows a kit of the copy;
- vardolin.exe opens the window "Vardolin by Ostrevik" with the whole window drawn
  (status strip included) and "000000" in the colour fields;
- a click on "Northbridge FC/Away" (after expanding its team) loads its values;
- Ctrl+S asks first, since the save drops a line nobody edited ("Save Changed"),
  and Save there saves: config.txt is rewritten with CR LF line ends and the
  loaded colours;
- closing the window (WM_CLOSE, as the close button sends) ends it with exit code 0;
- both programs carry the project's version.

Every step prints one line; the first failure ends the check with exit status 1.
"""
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TITLE = "Vardolin by Ostrevik"
KIT = ("Northbridge FC", "Away")
CLIENT_W, CLIENT_H = 841, 673  # the window's client area in pixels at 96 dots per inch
TREE_TOP = 25  # the folder tree's top edge in the client area: the find field (375 twips) is above it
LEFTOVER = "; a line no save writes back"


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)
    print("  ok: " + message, flush=True)


def run(args, env, timeout=120, **kw):
    return subprocess.run(args, env=env, timeout=timeout, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\s*Vardolin\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def resource_version(exe):
    """The ProductVersion string of a program's version resource."""
    data = open(exe, "rb").read()
    key = "ProductVersion".encode("utf-16-le")
    at = data.find(key)
    if at < 0:
        return None
    at += len(key)
    while at < len(data) and data[at:at + 2] == b"\0\0":
        at += 2
    end = data.find(b"\0\0", at)
    while end > 0 and (end - at) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16-le")


class Screen:
    """Pictures of the X display, as rows of (r, g, b)."""

    def __init__(self, env):
        self.env = env

    def grab(self, x, y, w, h):
        out = run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                  self.env).stdout
        parts = out.split(b"\n", 3)
        width, height = map(int, parts[1].split())
        pixels = parts[3]
        return [[tuple(pixels[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)] for r in range(height)]


def dark(p):
    return sum(p) < 3 * 110


def light(p):
    return min(p) > 200


def share(picture, test):
    cells = [p for row in picture for p in row]
    return sum(1 for p in cells if test(p)) / max(1, len(cells))


def xdo(env, *args, timeout=60):
    result = run(["xdotool", *args], env, timeout=timeout)
    return result.stdout.decode().strip()


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        i = args.index("--screenshot")
        screenshot = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        print(__doc__)
        return 2
    zip_path, work = (os.path.abspath(a) for a in args)
    if not os.environ.get("DISPLAY"):
        print("startup-check: no X display (run it under xvfb-run)")
        return 2

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(os.path.join(work, "unpacked"))
    app = os.path.join(work, "unpacked", "Vardolin")
    gdb = os.path.join(work, "GDB")
    shutil.copytree(os.path.join(SOURCE, "samples", "GDB"), gdb)
    kit = os.path.join(gdb, *KIT)
    config = os.path.join(kit, "config.txt")
    original = open(config, "rb").read()
    with open(config, "ab") as f:
        f.write(LEFTOVER.encode() + b"\r\n")
    with open(os.path.join(app, "Temp", "Setting.ini"), "wb") as f:
        f.write(("dir.input = '" + windows_path(gdb) + "\\'\r\n").encode())

    env = dict(os.environ)
    for name in ("WINEPATH", "WINESERVER", "LANGUAGE"):
        env.pop(name, None)
    env.update(WINEPREFIX=os.path.join(work, "prefix"), LC_ALL="C.UTF-8", WINEDEBUG="-all",
               WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=")
    started = time.time()
    editor = None
    try:
        subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["bash", os.path.join(HERE, "wine-prefix.sh"), env["WINEPREFIX"]], env=env, check=True,
                       stdin=subprocess.DEVNULL, timeout=900)
        print(f"fresh Wine prefix in {time.time() - started:.0f} s", flush=True)

        version = project_version()
        for exe in ("vardolin.exe", "vardolin-kit.exe"):
            check(resource_version(os.path.join(app, exe)) == version, f"{exe} carries version {version}")

        shown = run(["wine", os.path.join(app, "vardolin-kit.exe"), "show", windows_path(kit)], env, cwd=work)
        check(shown.returncode == 0 and b"shirt.color1 = 1D3C78\r\n" in shown.stdout,
              "vardolin-kit.exe shows the kit through a Z:\\ path")

        log = open(os.path.join(work, "editor.log"), "wb")
        editor = subprocess.Popen(["wine", os.path.join(app, "vardolin.exe")], env=env, cwd=work,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        found = run(["timeout", "180", "xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{TITLE}$"],
                    env, timeout=200).stdout.decode().split()
        check(bool(found), f'the window "{TITLE}" is shown')
        window = found[-1]
        time.sleep(3)  # let it paint
        geo = dict(line.split("=") for line in xdo(env, "getwindowgeometry", "--shell", window).splitlines())
        wx, wy, ww, wh = (int(geo[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        check(ww == CLIENT_W and wh > CLIENT_H, f"window is {ww} x {wh} (client area {CLIENT_W} x {CLIENT_H} and menu bar)")
        screen = Screen(env)
        top = wy + wh - CLIENT_H  # the client area lies under the menu bar

        def client(x, y, w, h):
            return screen.grab(wx + x, top + y, w, h)

        def field_shows_text(name, x, y, w=73, h=25):
            picture = client(x + 3, y + 3, w - 6, h - 6)
            return share(picture, light) > 0.5 and share(picture, dark) > 0.02

        strip = client(0, 649, 65, 23)
        check(share(strip, light) > 0.5 and share(strip, dark) > 0.01,
              "the status strip at the bottom is drawn (\"v0.8\" on the button face)")
        back_name = client(380, 640, 70, 25)
        check(share(back_name, dark) > 0.01, "the second row of \"Back Name\" is drawn")
        check(field_shows_text("FlatEdit2(0)", 448, 160), "FlatEdit2(0) shows its text at start")

        # Find the tree's rows: click into the first row, then measure its selection band.
        # The tree starts below the find field at its top.
        tree_x = 300  # right of every name, inside the tree
        xdo(env, "mousemove", "--window", window, "150", str(top - wy + TREE_TOP + 10), "click", "1")
        time.sleep(1.5)
        column = client(tree_x, TREE_TOP, 1, 120)
        band = [i for i, row in enumerate(column) if not light(row[0]) and i > 1]
        check(len(band) >= 12, f"the first row is selected by a click ({len(band)} pixels high)")
        row_top, row_h = TREE_TOP + band[0], band[-1] - band[0] + 1

        def press(target, keys):
            # Real key events (XTEST) to the focused window: Wine ignores sent ones.
            xdo(env, "windowfocus", "--sync", target)
            xdo(env, "key", "--clearmodifiers", keys)
            time.sleep(0.5)

        def click_row(n):
            xdo(env, "mousemove", "--window", window, "120", str(top - wy + row_top + int((n + 0.5) * row_h)), "click", "1")
            time.sleep(1.5)

        click_row(2)  # the team
        press(window, "Right")  # expand it
        time.sleep(1.5)
        click_row(3)  # its first kit folder, "Away"
        time.sleep(1.5)
        check(field_shows_text("FlatEdit2(0)", 448, 160), "FlatEdit2(0) shows the loaded colour")
        if screenshot:
            run(["import", "-window", "root", "-crop", f"{ww}x{wh}+{wx}+{wy}", "+repage", screenshot], env)
            print(f"  wrote {screenshot}")

        press(window, "ctrl+s")
        asked = run(["timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Save Changed$"],
                    env, timeout=90).stdout.decode().split()
        check(bool(asked), 'Ctrl+S asks before it drops the line nobody edited ("Save Changed")')
        press(asked[-1], "Return")  # Save: the question's default button
        saved = run(["timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Saved$"],
                    env, timeout=90).stdout.decode().split()
        check(bool(saved), 'Ctrl+S shows "Save Successfully"')
        written = open(config, "rb").read()
        check(LEFTOVER.encode() not in written, "config.txt was rewritten by the save")
        check(written.count(b"\n") == written.count(b"\r\n") > 30, "every line of config.txt ends with CR LF")
        wanted = [l for l in original.split(b"\r\n") if l.startswith((b"shirt.color", b"short.color", b"socks.color", b"team.color"))]
        check(len(wanted) == 7 and all(l + b"\r\n" in written for l in wanted),
              "the seven loaded colours were saved unchanged")
        press(saved[-1], "Return")
        time.sleep(1)

        # The close button sends WM_CLOSE; taskkill without /f sends the same.
        run(["wine", "taskkill", "/im", "vardolin.exe"], env)
        code = editor.wait(timeout=60)
        editor = None
        check(code == 0, f"closing the window ends vardolin.exe with exit code {code}")
    except (CheckFailed, subprocess.TimeoutExpired) as failure:
        print(f"start-up check FAILED: {failure}")
        log_path = os.path.join(work, "editor.log")
        if os.path.exists(log_path):
            print(open(log_path, errors="replace").read()[-3000:])
        run(["import", "-window", "root", os.path.join(work, "failure.png")], env)
        print(f"  screen at the failure: {os.path.join(work, 'failure.png')}")
        return 1
    finally:
        if editor is not None:
            editor.kill()
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"start-up check passed in {time.time() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
