#!/usr/bin/python3
# Prints what a screen reader gets from the program with process id PID over AT-SPI: every
# object of its windows that is showing, one a line, indented by depth, as
#   ROLE | NAME | DESCRIPTION | labelled by: NAMES
# Usage: atspi_dump.py PID [SECONDS] (waits that long for the program to appear on the bus).
import sys
import time

import pyatspi


def line(accessible, depth):
    labels = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    fields = [accessible.getRoleName(), accessible.name, accessible.description]
    if labels:
        fields.append("labelled by: " + ", ".join(labels))
    return "  " * depth + " | ".join(fields)


def walk(accessible, depth):
    states = accessible.getState()
    if depth > 1 and not states.contains(pyatspi.STATE_SHOWING):
        return
    print(line(accessible, depth))
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 10)
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [a for a in desktop if a is not None and a.get_process_id() == pid]
        if apps and apps[0].childCount > 0:
            break
        if time.monotonic() > deadline:
            sys.exit(f"atspi_dump: process {pid} shows no window over AT-SPI")
        time.sleep(0.2)
    for app in apps:
        for i in range(app.childCount):
            walk(app.getChildAtIndex(i), 0)


if __name__ == "__main__":
    main()
