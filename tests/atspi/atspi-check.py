#!/usr/bin/python3
"""Reads the running editor as a screen reader does, through AT-SPI.

    atspi-check.py BIN-FOLDER

Run inside a D-Bus session (dbus-run-session) with an X display (xvfb-run). It
starts the accessibility bus (at-spi-bus-launcher), copies the editor
(BIN-FOLDER/vardolin, given one kit folder on its command line) with its Temp folder and the sample GDB into a
throw-away folder, starts it on the xcb platform with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, and reads its window with pyatspi:

- every one of the 33 setting fields is labelled by its caption with its group
  ("Back Number Size"), and the caption's label says so back;
- each colour button is named "Pick" and its row's caption, and describes its colour;
- a field whose key the kit's config.txt lacks (the line of MISSING is taken
  out of the copy) describes where its value comes from, and the status strip
  says how many settings are marked;
- the folder tree, the kit preview and the status strip are named;
- the three menus are there;
- Tab and Down pressed in the window (xdotool) change a value, and the status
  strip's new name, with the unsaved mark, is announced as a name change.

It prints what a screen reader announces for every field and one line per
check; the first failed check ends it with exit status 1. Where pyatspi is
missing, VARDOLIN_ATSPI_PLAIN_DBUS=1 reads the same protocol with python3-dbus.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TITLE = "Vardolin by Ostrevik"
KIT = os.path.join("Northbridge FC", "Home")
MISSING = ("icon.type", "Kit Setting Icon Type")
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


class CheckFailed(Exception):
    pass


checks = 0


def check(condition, message):
    global checks
    if not condition:
        raise CheckFailed(message)
    checks += 1
    print("  ok: " + message, flush=True)


def key_table():
    """The rows of the key table: (group, caption, field array, index)."""
    with open(os.path.join(SOURCE, "src", "core", "keytable.h"), encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r'\{"[^"]+", KeyKind::(\w+), -?\d+, "[^"]*", "(\w+?)(\d)", (\d+), "([^"]+)", "([^"]+)"', text)
    return [(group, caption, int(array), int(index), kind) for kind, _field, array, index, group, caption in rows]


# ---- The AT-SPI client ----------------------------------------------------

class Node:
    """One accessible object, as pyatspi gives it."""

    def __init__(self, acc):
        self.acc = acc

    @property
    def name(self):
        return self.acc.name or ""

    @property
    def description(self):
        return self.acc.description or ""

    @property
    def role(self):
        return self.acc.getRoleName()

    def children(self):
        return [Node(self.acc.getChildAtIndex(i)) for i in range(self.acc.childCount)]

    def related(self, kind):
        import pyatspi
        wanted = {"labelled-by": pyatspi.RELATION_LABELLED_BY, "label-for": pyatspi.RELATION_LABEL_FOR}[kind]
        found = []
        for relation in self.acc.getRelationSet():
            if relation.getRelationType() == wanted:
                found += [Node(relation.getTarget(i)) for i in range(relation.getNTargets())]
        return found

    def same(self, other):
        return self.acc == other.acc

    def text(self):
        try:
            text = self.acc.queryText()
        except NotImplementedError:
            return ""
        return text.getText(0, -1)


class BusNode:
    """The same object read with python3-dbus, message by message: the AT-SPI
    protocol itself, for a machine where pyatspi is not installed."""

    ACCESSIBLE = "org.a11y.atspi.Accessible"
    bus = None

    def __init__(self, owner, path):
        self.owner, self.path = str(owner), str(path)
        self.obj = BusNode.bus.get_object(self.owner, self.path, introspect=False)

    def _property(self, name):
        return str(self.obj.Get(self.ACCESSIBLE, name, dbus_interface="org.freedesktop.DBus.Properties"))

    @property
    def name(self):
        return self._property("Name")

    @property
    def description(self):
        return self._property("Description")

    @property
    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=self.ACCESSIBLE))

    def children(self):
        return [BusNode(owner, path) for owner, path in self.obj.GetChildren(dbus_interface=self.ACCESSIBLE)]

    def related(self, kind):
        wanted = {"label-for": 1, "labelled-by": 2}[kind]
        found = []
        for relation, targets in self.obj.GetRelationSet(dbus_interface=self.ACCESSIBLE):
            if relation == wanted:
                found += [BusNode(owner, path) for owner, path in targets]
        return found

    def same(self, other):
        return (self.owner, self.path) == (other.owner, other.path)

    def text(self):
        return str(self.obj.GetText(0, -1, dbus_interface="org.a11y.atspi.Text"))


def applications():
    if BusNode.bus is not None:
        return BusNode("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root").children()
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    return [Node(desktop.getChildAtIndex(i)) for i in range(desktop.childCount)]


def name_changes(trigger, seconds=6):
    """The names of the objects whose accessible name changed while TRIGGER ran."""
    from gi.repository import GLib
    heard = []
    loop_quit = []
    if BusNode.bus is None:
        import pyatspi

        def on_event(event):
            try:
                heard.append(event.source.name or "")
            except Exception:  # the source may be gone already
                heard.append("")
        pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
        loop_quit.append(pyatspi.Registry.stop)
        GLib.timeout_add(800, lambda: trigger() and False)
        GLib.timeout_add(seconds * 1000, lambda: pyatspi.Registry.stop() and False)
        pyatspi.Registry.start()
        pyatspi.Registry.deregisterEventListener(on_event, "object:property-change:accessible-name")
        return heard

    # The registry tells the applications that someone listens; then they send.
    registry = BusNode.bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", introspect=False)
    registry.RegisterEvent("object:property-change:accessible-name", dbus_interface="org.a11y.atspi.Registry")

    sources = []

    # Qt sends the object itself as the value; its name is read afterwards.
    def on_signal(detail, _one, _two, _value, _props=None, sender=None, path=None):
        if str(detail) == "accessible-name":
            sources.append((sender, path))
    BusNode.bus.add_signal_receiver(on_signal, signal_name="PropertyChange",
                                    dbus_interface="org.a11y.atspi.Event.Object",
                                    sender_keyword="sender", path_keyword="path")
    loop = GLib.MainLoop()
    GLib.timeout_add(800, lambda: trigger() and False)
    GLib.timeout_add(seconds * 1000, lambda: loop.quit() and False)
    loop.run()
    return [BusNode(sender, path).name for sender, path in sources]


def press_keys(*keys):
    """Keys pressed in the editor's window, as the user presses them."""
    window = subprocess.run(["xdotool", "search", "--name", TITLE], stdout=subprocess.PIPE, text=True).stdout.split()
    if not window:
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], stderr=subprocess.DEVNULL)
    for key in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", key])
        time.sleep(0.2)
    return False


def use_plain_dbus():
    from dbus.mainloop.glib import DBusGMainLoop
    DBusGMainLoop(set_as_default=True)
    import dbus
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    BusNode.bus = dbus.bus.BusConnection(str(address))


def walk(node, depth=0):
    yield node
    if depth < 12:
        for child in node.children():
            yield from walk(child, depth + 1)


# ---- The run ----------------------------------------------------------------

def start_bus():
    launcher = next((path for path in BUS_LAUNCHERS if os.access(path, os.X_OK)), None)
    if launcher is None:
        raise CheckFailed("at-spi-bus-launcher is not installed (at-spi2-core)")
    process = subprocess.Popen([launcher, "--launch-immediately"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            return process
        time.sleep(0.1)
    process.kill()
    raise CheckFailed("the accessibility bus did not start")


def start_editor(bin_folder, work):
    os.makedirs(os.path.join(work, "bin"))
    shutil.copy2(os.path.join(bin_folder, "vardolin"), os.path.join(work, "bin"))
    shutil.copytree(os.path.join(bin_folder, "Temp"), os.path.join(work, "bin", "Temp"))
    shutil.copytree(os.path.join(SOURCE, "samples", "GDB"), os.path.join(work, "GDB"))
    config = os.path.join(work, "GDB", KIT, "config.txt")
    with open(config, "rb") as f:
        lines = f.read().split(b"\r\n")
    kept = [line for line in lines if not line.startswith(MISSING[0].encode() + b" = ")]
    if len(kept) != len(lines) - 1:
        raise CheckFailed("the sample kit has no line for %s" % MISSING[0])
    with open(config, "wb") as f:
        f.write(b"\r\n".join(kept))
    with open(os.path.join(work, "bin", "Temp", "Setting.ini"), "wb") as f:
        f.write(("dir.input = '%s/GDB/'\r\n" % work).encode())
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    return subprocess.Popen([os.path.join(work, "bin", "vardolin"), os.path.join(work, "GDB", KIT)],
                            env=env, stdin=subprocess.DEVNULL)


def find_window():
    deadline = time.time() + 40
    while time.time() < deadline:
        for app in applications():
            for child in app.children():
                if child.name == TITLE and child.role == "frame":
                    return child
        time.sleep(0.5)
    raise CheckFailed("no window \"%s\" on the accessibility bus" % TITLE)


def spoken(node):
    """What a screen reader says for a control: its label, role, value and description."""
    labels = [label.name for label in node.related("labelled-by")]
    parts = [", ".join(labels) if labels else "(no label)", node.role]
    # A list's name is the value it shows; a text field's value is its text.
    # (With no entry selected, Qt gives the list's accessible name instead.)
    value = node.name if node.role == "combo box" else node.text()
    if value in labels:
        value = ""
    parts.append(value if value else "(empty)")
    if node.description:
        parts.append(node.description)
    return ", ".join(parts)


def read_window(window, work):
    nodes = list(walk(window))
    # The kit's values are shown once it has loaded: a colour field then holds its colour.
    rows = key_table()
    check(len(rows) == 33, "the key table has 33 rows")
    labels = {}
    for node in nodes:
        if node.role == "label":
            labels.setdefault(node.name, []).append(node)
    fields = [node for node in nodes if node.role in ("combo box", "text", "entry")]
    by_label = {}
    for field in fields:
        for label in field.related("labelled-by"):
            by_label.setdefault(label.name, []).append(field)

    print("What a screen reader announces for each field:")
    first_of_group = {}
    for group, caption, array, index, kind in rows:
        name = "%s %s" % (group, caption)
        found = by_label.get(name, [])
        check(len(found) == 1, "one field is labelled \"%s\"" % name)
        field = found[0]
        expected_role = "combo box" if kind == "List" else field.role
        check(field.role == expected_role, "\"%s\" is a %s" % (name, field.role))
        label = labels.get(name, [])
        check(len(label) == 1 and any(target.same(field) for target in label[0].related("label-for")),
              "the label \"%s\" is the label for its field" % name)
        line = spoken(field)
        print("    %s" % line, flush=True)
        first_of_group.setdefault(group, line)

    buttons = [node for node in nodes if node.role == "push button" and node.name.startswith("Pick ")]
    for group, caption, array, index, kind in rows:
        if kind != "Colour":
            continue
        named = [b for b in buttons if b.name == "Pick " + caption]
        check(len(named) == 1 and named[0].description.startswith("Shows the colour "),
              "the button \"Pick %s\" describes its colour (%s)" % (caption, named[0].description if named else "-"))

    tree = [node for node in nodes if node.name == "Kit folders"]
    check(len(tree) == 1 and "tree" in tree[0].role, "the folder tree is named \"Kit folders\" (%s)"
          % (tree[0].role if tree else "-"))
    check(os.path.join(work, "GDB") in tree[0].description, "the tree is described by the GDB root")
    preview = [node for node in nodes if node.name == "Kit preview"]
    check(len(preview) == 1, "the kit preview is named (%s)" % (preview[0].description if preview else "-"))
    status = [node for node in nodes if node.name.startswith("Kit folder ") or node.name == "No kit folder loaded"]
    check(len(status) == 1, "the status strip names the folder loaded (%s)" % (status[0].name if status else "-"))
    marked = by_label.get(MISSING[1], [])
    check(len(marked) == 1 and marked[0].description.startswith("not in this kit's config.txt: "),
          "the field \"%s\", whose key the kit lacks, says where its value comes from (%s)"
          % (MISSING[1], marked[0].description if marked else "-"))
    check(status[0].name.endswith(", 1 setting marked"),
          "the status strip says how many settings are marked (%s)" % status[0].name)
    menus = [node.name for node in nodes if node.role in ("menu", "menu item")]
    for menu in ("File", "Edit", "Help"):
        check(menu in menus, "the menu bar holds \"%s\"" % menu)

    # A pick by keyboard marks the kit unsaved: the status strip's new name is announced.
    before = status[0].name
    heard = name_changes(lambda: press_keys("Tab", "Down"))
    check(any(name.startswith(before) and name != before for name in heard),
          "a name change is announced for the status strip (%s)" % "; ".join(heard))

    print("One row of each group:")
    for group, line in first_of_group.items():
        print("    %s" % line)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import pyatspi  # noqa: F401
        plain = False
    except ImportError:
        # CI installs python3-pyatspi (scripts/deps); elsewhere the check can still run.
        if os.environ.get("VARDOLIN_ATSPI_PLAIN_DBUS") != "1":
            print("FAILED: pyatspi is not installed (python3-pyatspi)", file=sys.stderr)
            return 1
        plain = True
    started = time.time()
    work = tempfile.mkdtemp(prefix="vardolin-atspi-")
    bus = editor = None
    try:
        print("AT-SPI check of the editor", flush=True)
        bus = start_bus()
        if plain:
            print("  (reading with python3-dbus: pyatspi is not installed)", flush=True)
            use_plain_dbus()
        editor = start_editor(os.path.abspath(sys.argv[1]), work)
        window = find_window()
        # The kit is selected half a second after start; its values show soon after.
        time.sleep(2)
        check(editor.poll() is None, "the editor runs")
        read_window(window, work)
    except CheckFailed as failure:
        print("FAILED: %s" % failure, flush=True)
        return 1
    finally:
        for process in (editor, bus):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(work, ignore_errors=True)
    print("atspi check: %d checks passed in %.0f s" % (checks, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
