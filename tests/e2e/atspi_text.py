#!/usr/bin/python3
# Asks the text boxes of the settings window of the program with process id PID what a screen
# reader asks over AT-SPI, and prints each answer on a line of its own:
#   atspi_text.py PID state            text, caret, selections and attribute runs of each box
#   atspi_text.py PID queries          the piece at, before and after offsets 0, 1, the middle
#                                      and the end, for every boundary, as
#                                      BOX BOUNDARY SIDE OFFSET: 'TEXT' START END
#                                      (it stops at the first question left unanswered)
#   atspi_text.py PID insert BOX TEXT  inserts TEXT at the end of BOX as a screen reader would
#   atspi_text.py - events SECONDS READY-FILE
#                                      what text boxes of any program report for SECONDS (start
#                                      the program once READY-FILE exists): each event on them,
#                                      with the process id, and the box's text, caret and
#                                      selections at that moment
# A box is named by the first word of its label: Path (Text1) or Time (Text3). Each call to the
# program gives up after a few seconds, so that a program that no longer answers is reported
# instead of waited for.
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

BOXES = {"Path": "Path of panorama file", "Time": "Time interval"}
BOUNDARIES = ["CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START",
              "LINE_END"]


def program(pid, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [a for a in desktop if a is not None and a.get_process_id() == pid]
        if apps and apps[0].childCount > 0:
            return apps[0]
        if time.monotonic() > deadline:
            sys.exit(f"atspi_text: process {pid} shows no window over AT-SPI")
        time.sleep(0.2)


def texts(accessible):
    if accessible.getRoleName() == "text":
        yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from texts(child)


def box(app, name):
    for text in texts(app):
        if text.name.startswith(BOXES[name]):
            return text
    sys.exit(f"atspi_text: no text box labelled '{BOXES[name]}...'")


def state_of(text):
    t = text.queryText()
    count = t.characterCount
    selections = [t.getSelection(i) for i in range(t.getNSelections())]
    runs, offset = [], 0
    while offset < count:
        _, start, end = t.getAttributeRun(offset, False)
        runs.append((start, end))
        if end <= offset:
            break
        offset = end
    return f"text={t.getText(0, -1)!r} caret={t.caretOffset} selections={selections} runs={runs}"


def queries(app):
    for name in BOXES:
        t = box(app, name).queryText()
        count = t.characterCount
        for boundary in BOUNDARIES:
            kind = getattr(pyatspi, "TEXT_BOUNDARY_" + boundary)
            for offset in sorted({0, 1, count // 2, count}):
                for side, ask in (("at", t.getTextAtOffset), ("before", t.getTextBeforeOffset),
                                  ("after", t.getTextAfterOffset)):
                    question = f"{name} {boundary} {side} {offset}"
                    try:
                        text, start, end = ask(offset, kind)
                    except GLib.Error as error:
                        sys.exit(f"atspi_text: no answer to {question} ({error.message})")
                    print(f"{question}: {text!r} {start} {end}", flush=True)


def events(seconds, ready):
    def heard(event):
        source = event.source
        try:
            if source is None or source.getRoleName() != "text":
                return
            label = next((n for n, l in BOXES.items() if source.name.startswith(l)), source.name)
            print(f"{source.get_process_id()} {label} {event.type} {event.detail1} "
                  f"{event.detail2} {event.any_data!r}: {state_of(source)}", flush=True)
        except GLib.Error as error:
            print(f"event {event.type} unreadable: {error.message}", flush=True)

    for kind in ("object:text-changed", "object:text-caret-moved",
                 "object:text-selection-changed", "object:state-changed:focused"):
        pyatspi.Registry.registerEventListener(heard, kind)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    open(ready, "w").write("listening\n")
    pyatspi.Registry.start()


def main():
    Atspi.set_timeout(5000, -1)
    command = sys.argv[2]
    if command == "events":
        events(float(sys.argv[3]), sys.argv[4])
        return
    app = program(int(sys.argv[1]))
    if command == "state":
        for name in BOXES:
            print(f"{name}: {state_of(box(app, name))}")
    elif command == "queries":
        queries(app)
    elif command == "insert":
        text = box(app, sys.argv[3])
        count = text.queryText().characterCount
        if not text.queryEditableText().insertText(count, sys.argv[4], len(sys.argv[4])):
            sys.exit("atspi_text: the box refused the insertion")
    else:
        sys.exit(f"atspi_text: unknown command {command}")


if __name__ == "__main__":
    main()
