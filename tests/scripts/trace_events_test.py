#!/usr/bin/env python3
"""scripts/trace_events.py on small traces written to mislead a search of the text: a value
holding an escaped quote and the words of another field, fields in another order, a line still
being written, and a line that is no JSON at all.

Usage: trace_events_test.py TRACE_EVENTS_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else "scripts/trace_events.py"

# A live trace caught while the writer was in the middle of its last line.
TRACE = (
    '{"t":0.000000,"cycle":0,"ev":"scene","name":"show_first_picture"}\n'
    '{"t":0.5,"cycle":100,"ev":"scene","name":"a\\",\\"ev\\":\\"run\\",\\"number\\":2,"}\n'
    '{"t":1.0,"wall":1.2,"cycle":200,"ev":"run","number":2,"start":7,"time_of_day":7200000}\n'
    '{"cycle":300,"number":3,"start":9,"ev":"run","t":2.0}\n'
    '{"t":2.5,"cycle":350,"ev":"resync"}\n'
    '{"t":3.0,"cycle":400,"ev":"key","code":27}\n'
    '{"t":3.5,"cycle":500,"ev":"exit","status":0}\n'
    '{"t":4.0,"cycle":600,"ev":"ru'
)


class TraceEvents(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="trace-events-")
        self.trace = os.path.join(self.dir.name, "trace.jsonl")
        with open(self.trace, "w", encoding="utf-8") as f:
            f.write(TRACE)

    def tearDown(self):
        self.dir.cleanup()

    def run_script(self, *args, path=None):
        done = subprocess.run(
            [sys.executable, SCRIPT, args[0], path or self.trace, *args[1:]],
            capture_output=True,
            text=True,
            check=False,
        )
        return done.returncode, done.stdout, done.stderr

    def test_questions_and_their_answers(self):
        cases = [
            # An escaped quote is part of a value: that scene is no run event.
            (("count", "ev=run"), 0, "2\n"),
            (("has", "ev=run", "number=3"), 0, ""),  # fields in another order
            (("has", "ev=run", "number=4"), 1, ""),
            (("has", "ev=tone"), 1, ""),
            (("count",), 0, "7\n"),  # the unfinished last line is left out
            (("field", "start", "ev=run"), 0, "7\n9\n"),
            (("field", "time_of_day", "ev=run"), 0, "7200000\n"),
            (("field", "status", "ev=exit"), 0, "0\n"),
            (("field", "name", "cycle=100"), 0, 'a","ev":"run","number":2,\n'),
            (("field", "t"), 0, "0.0\n0.5\n1.0\n2.0\n2.5\n3.0\n3.5\n"),
        ]
        for args, status, out in cases:
            with self.subTest(args=args):
                got_status, got_out, got_err = self.run_script(*args)
                self.assertEqual((got_status, got_out, got_err), (status, out, ""))

    def test_events_from_a_mark_to_the_next_without_dropped_fields(self):
        status, out, _ = self.run_script(
            "events", "--drop", "t,wall", "--from", "ev=run", "--before", "ev=key",
            "--except", "ev=resync")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(), [
            '{"cycle":200,"ev":"run","number":2,"start":7,"time_of_day":7200000}',
            '{"cycle":300,"number":3,"start":9,"ev":"run"}',
        ])
        # Without --from, from the first event; without --before, to the last.
        status, out, _ = self.run_script("events", "--drop", "t,wall,cycle")
        self.assertEqual(out.splitlines()[0], '{"ev":"scene","name":"show_first_picture"}')
        self.assertEqual(out.splitlines()[-1], '{"ev":"exit","status":0}')

    def test_a_broken_trace_or_command_is_an_error(self):
        broken = os.path.join(self.dir.name, "broken.jsonl")
        cases = [
            ('{"ev":"scene"}\n{"ev":"run",\n{"ev":"exit"}\n', "broken.jsonl:2: not JSON"),
            ('[1,2]\n', "broken.jsonl:1: not a trace event"),
            ('{"cycle":1}\n', "broken.jsonl:1: not a trace event"),
        ]
        for text, told in cases:
            with self.subTest(text=text):
                with open(broken, "w", encoding="utf-8") as f:
                    f.write(text)
                status, out, err = self.run_script("count", path=broken)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(told, err)
        for args, told in [
            (("has", "ev"), "want FIELD=VALUE, not 'ev'"),
            (("events", "--from"), "option '--from' needs a value"),
            (("events", "--bogus", "x"), "unknown option '--bogus'"),
        ]:
            with self.subTest(args=args):
                status, _, err = self.run_script(*args)
                self.assertEqual(status, 2)
                self.assertIn(told, err)
        status, _, err = self.run_script("has", "ev=run",
                                         path=os.path.join(self.dir.name, "none.jsonl"))
        self.assertEqual(status, 2)
        self.assertIn("cannot read", err)


if __name__ == "__main__":
    unittest.main()
