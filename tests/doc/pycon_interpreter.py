"""pycon_interpreter.py REPLY_FD: the interpreter of a page's pycon blocks.

Reads one JSON list of statements per line on standard input, runs them as
the interactive interpreter does (an expression statement's value is shown
by sys.displayhook), and writes one JSON list of what each printed on the
file descriptor REPLY_FD. Standard output and standard error, Python's and
those of the libraries below it, go to one file while a statement runs, so
that what it prints keeps its order. An exception is shown as doctest shows
it: "Traceback (most recent call last):", "  ..." and its last line.
"""

import json
import os
import sys
import tempfile
import traceback


def main():
    replies = os.fdopen(int(sys.argv[1]), "w", encoding="utf-8")
    requests = sys.stdin
    capture = tempfile.TemporaryFile()
    os.dup2(capture.fileno(), 1)
    os.dup2(capture.fileno(), 2)
    out = open(1, "w", encoding="utf-8", closefd=False, buffering=1)
    sys.stdout = sys.stderr = out
    namespace = {"__name__": "__main__", "__builtins__": __builtins__}
    for request in requests:
        outputs = []
        for source in json.loads(request):
            capture.seek(0)
            capture.truncate()
            try:
                exec(compile(source + "\n", "<stdin>", "single"), namespace)
            except BaseException as error:  # what the interpreter would show
                out.flush()
                last = traceback.format_exception_only(type(error), error)[-1]
                out.write("Traceback (most recent call last):\n  ...\n" + last)
            out.flush()
            capture.seek(0)
            outputs.append(capture.read().decode("utf-8", "replace"))
        replies.write(json.dumps(outputs) + "\n")
        replies.flush()


if __name__ == "__main__":
    main()
