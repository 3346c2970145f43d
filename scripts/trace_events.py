#!/usr/bin/env python3
"""The show's trace (one JSON object a line) read as JSON by the shell tests and the benches.

A search of the text would take an escaped quote inside a value for the end of it, or miss an
event whose fields came in another order; this reads each line with the json module instead.

  trace_events.py has FILE [FIELD=VALUE]...      status 0 when an event matches, 1 when none does
  trace_events.py count FILE [FIELD=VALUE]...    how many events match
  trace_events.py field FILE NAME [FIELD=VALUE]...
                                  NAME's value in each matching event that has it, one a line
  trace_events.py events FILE [--drop F,F] [--except FIELD=VALUE]... [--from FIELD=VALUE]
                              [--before FIELD=VALUE]...
                                  the events as compact JSON lines in their fields' order, without
                                  the fields dropped and the events excepted; from the first event
                                  that matches --from on, up to the first after it that matches a
                                  --before

An event matches FIELD=VALUE when its field is the string VALUE, or a number, true, false or null
written as VALUE ("status=0", "number=2"). A string is printed as it is, anything else as JSON.

The live hosts write their trace while the show runs: a last line without its newline is one
still being written and is left out. Any other line that is not a JSON object is an error
(status 2), as the writer never writes one.
"""

import json
import os
import sys


class TraceError(Exception):
    pass


def read_events(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise TraceError(f"cannot read {path}: {e.strerror}") from e
    lines = text.split("\n")
    lines.pop()  # the last line's newline ends the text; anything after it is unfinished
    events = []
    for number, line in enumerate(lines, 1):
        if not line:
            continue
        try:
            event = json.loads(line)
        except json.JSONDecodeError as e:
            raise TraceError(f"{path}:{number}: not JSON ({e.msg}): {line}") from e
        if not isinstance(event, dict) or "ev" not in event:
            raise TraceError(f"{path}:{number}: not a trace event: {line}")
        events.append(event)
    return events


def as_text(value):
    if isinstance(value, str):
        return value
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def condition(text):
    field, eq, value = text.partition("=")
    if not eq or not field:
        raise TraceError(f"want FIELD=VALUE, not '{text}'")
    return field, value


def matches(event, conditions):
    return all(field in event and as_text(event[field]) == value for field, value in conditions)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("has", "count", "field", "events"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command, path, rest = argv[1], argv[2], argv[3:]
    if command == "events":
        drop, excepted, start, stops = set(), [], None, []
        while rest:
            if len(rest) < 2:
                raise TraceError(f"option '{rest[0]}' needs a value")
            option, value = rest[0], rest[1]
            rest = rest[2:]
            if option == "--drop":
                drop.update(value.split(","))
            elif option == "--except":
                excepted.append(condition(value))
            elif option == "--from":
                start = condition(value)
            elif option == "--before":
                stops.append(condition(value))
            else:
                raise TraceError(f"unknown option '{option}'")
        started = start is None
        for event in read_events(path):
            if not started:
                if not matches(event, [start]):
                    continue
                started = True
            elif any(matches(event, [stop]) for stop in stops):
                break
            if any(matches(event, [e]) for e in excepted):
                continue
            kept = {k: v for k, v in event.items() if k not in drop}
            print(json.dumps(kept, separators=(",", ":"), ensure_ascii=False))
        return 0
    name = None
    if command == "field":
        if not rest:
            raise TraceError("field: which field?")
        name, rest = rest[0], rest[1:]
    conditions = [condition(c) for c in rest]
    chosen = [e for e in read_events(path) if matches(e, conditions)]
    if command == "has":
        return 0 if chosen else 1
    if command == "count":
        print(len(chosen))
        return 0
    for event in chosen:
        if name in event:
            print(as_text(event[name]))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except TraceError as e:
        print(f"trace_events.py: {e}", file=sys.stderr)
        sys.exit(2)
    except BrokenPipeError:
        # A reader such as head that has what it wanted: the rest goes nowhere, quietly.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(0)
