#!/usr/bin/env python3
"""The commands of Markdown pages, run as written, their output compared exactly.

    doc_examples.py --build-dir DIR --source-dir DIR --math-path PROBE
                    [--python PY] [--update] PAGE.md...

Each page runs in a folder of its own laid out like the root of a clone
after `cmake --workflow --preset release`: the source tree's examples/,
tools/, doc/, scripts/ and bench/, and build/release, which is the build in
DIR (its programs side by side, the Python module in its python/). The
blocks of a page run in order, so a file one block writes is there for the
next.

  ```console   every line that starts with "$ " is a command (continued on
               the next line after a trailing \\), run by bash; the lines up
               to the next command are what it prints, standard output and
               standard error together. `export NAME=...` is kept for the
               commands after it.
  ```sh        every line but comments is a command that must end with
               status 0.
  ```pycon     ">>> " starts a statement and "... " continues it; the lines
               up to the next statement are what it prints, an exception as
               "Traceback (most recent call last):", "  ..." and its last
               line. The statements of all a page's pycon blocks run in one
               process of PY, the interpreter the module is built for, with
               PYTHONPATH=build/release/python, as the pages tell a reader to
               start it.
  ```text, ```cmake, ```cpp   listings, never run.

A command that needs a program the build does not (gnuplot for a plot, GNU
parallel for the shard recipe) is passed over, with a note, where that
program is missing. Any other block must follow a line
"<!-- not run: WHY -->": the builds
themselves, package installs, other hosts, benchmarks. A page's commands
say /usr/bin/python3, Debian's interpreter; where the module is built for
another one, PY stands in for it.

Output is compared byte for byte. The printed digits follow the C library's
path of exp and pow (PROBE prints "fma" or "plain"): the pages show the FMA
path's, and a block right after a line "<!-- output of the fma path -->"
prints other digits on the plain path, so there its commands run and its
output is not compared. Every other block prints the same on both paths.

--update writes what the commands print into the pages in place of the
lines shown, and sets or clears each block's mark of the FMA path by running
the page a second time on the plain path (GLIBC_TUNABLES); it refuses to run
on the plain path. The links of the pages are checked too: a relative link
names a file of the source tree, and an anchor a heading of its page.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

NOT_RUN = re.compile(r"^<!-- not run: .+ -->$")
FMA_MARK = "<!-- output of the fma path -->"
RUN_KINDS = ("console", "sh", "pycon")
LISTING_KINDS = ("text", "cmake", "cpp")
PLAIN_TUNABLES = "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX"
DEBIAN_PYTHON = "/usr/bin/python3"
LAYOUT = ("examples", "tools", "doc", "scripts", "bench")
# Commands that need a program the build does not: a word of the command and
# the program. Where the program is missing, the command is passed over with
# a note, as the project's other tests skip.
NEEDS = (("plot", "gnuplot"), ("shard-fit.sh", "parallel"))


class Step:
    """One command or statement and the lines of the page it prints."""

    def __init__(self, source, first_line):
        self.source = source
        self.first_output = first_line  # index of its first output line in the page
        self.expected = []
        self.actual = None
        self.failed = None  # a sh command's status when it is not 0


class Block:
    def __init__(self, kind, fence, marked):
        self.kind = kind
        self.fence = fence  # index of the opening fence line
        self.marked = marked  # FMA_MARK on the line before the fence
        self.steps = []


def parse(lines, path):
    """The runnable blocks of a page, and its errors."""
    blocks, errors = [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.startswith("```"):
            i += 1
            continue
        kind = line[3:].strip()
        end = i + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        if end == len(lines):
            errors.append(f"{path}:{i + 1}: a block that is never closed")
            break
        before = lines[i - 1] if i > 0 else ""
        if NOT_RUN.match(before) or kind in LISTING_KINDS:
            i = end + 1
            continue
        if kind not in RUN_KINDS:
            errors.append(f"{path}:{i + 1}: a ```{kind} block: give it one of "
                          f"{', '.join(RUN_KINDS + LISTING_KINDS)}, or a line "
                          "<!-- not run: WHY --> before it")
            i = end + 1
            continue
        block = Block(kind, i, before == FMA_MARK)
        body = range(i + 1, end)
        step = None
        if kind == "sh":
            pending = None
            for j in body:
                text = lines[j]
                if pending is not None:
                    pending.source += "\n" + text
                elif text.strip() and not text.lstrip().startswith("#"):
                    pending = Step(text, j + 1)
                    block.steps.append(pending)
                if pending is not None and not pending.source.endswith("\\"):
                    pending = None
        else:
            prompt, more = ("$ ", None) if kind == "console" else (">>> ", "... ")
            for j in body:
                text = lines[j]
                continues = step is not None and step.first_output == j and (
                    (more is None and step.source.endswith("\\"))
                    or (more is not None and (text.startswith(more) or text == more.rstrip())))
                if continues:
                    step.source += "\n" + (text[len(more):] if more else text)
                    step.first_output = j + 1
                elif text.startswith(prompt):
                    step = Step(text[len(prompt):], j + 1)
                    block.steps.append(step)
                elif step is None:
                    errors.append(f"{path}:{j + 1}: output before any command")
                else:
                    step.expected.append(text)
        if not block.steps:
            errors.append(f"{path}:{i + 1}: a ```{kind} block without a command")
        blocks.append(block)
        i = end + 1
    return blocks, errors


def slug(heading):
    """A heading's anchor as GitHub writes it."""
    text = re.sub(r"[`*_]|\[|\]\([^)]*\)", "", heading.strip().lower())
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(path):
    names, inside = set(), False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            inside = not inside
        elif not inside and line.startswith("#"):
            names.add(slug(line.lstrip("#")))
    return names


def check_links(page, lines, source_dir):
    errors, inside = [], False
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            inside = not inside
            continue
        if inside:
            continue
        for target in re.findall(r"\]\(([^)\s]+)\)", re.sub(r"`[^`]*`", "", line)):
            if re.match(r"^[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = (page.parent / file_part).resolve() if file_part else page.resolve()
            if not linked.exists():
                errors.append(f"{page}:{number}: link to a missing file: {target}")
            elif source_dir not in linked.parents and linked != source_dir:
                errors.append(f"{page}:{number}: link out of the source tree: {target}")
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                errors.append(f"{page}:{number}: link to a missing heading: {target}")
    return errors


class Interpreter:
    """A page's interpreter for its pycon blocks, started at the first one."""

    def __init__(self, python, work, env):
        self.python, self.work, self.env = python, work, env
        self.process = None

    def run(self, statements):
        if self.process is None:
            driver = Path(__file__).with_name("pycon_interpreter.py")
            read_end, self.replies = os.pipe()
            env = dict(self.env, PYTHONPATH="build/release/python", PYTHONDONTWRITEBYTECODE="1")
            self.process = subprocess.Popen(
                [self.python, str(driver), str(self.replies)], cwd=self.work, env=env,
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                pass_fds=(self.replies,), text=True)
            os.close(self.replies)
            self.reply_stream = os.fdopen(read_end, encoding="utf-8")
        self.process.stdin.write(json.dumps(statements) + "\n")
        self.process.stdin.flush()
        reply = self.reply_stream.readline()
        if not reply:
            raise RuntimeError("the pycon interpreter ended: " + self.process.stderr.read())
        return json.loads(reply)

    def close(self):
        if self.process is not None:
            self.process.stdin.close()
            self.process.wait(timeout=60)
            self.reply_stream.close()


def lay_out(work, source_dir, build_dir):
    for name in LAYOUT:
        (work / name).symlink_to(source_dir / name)
    (work / "build").mkdir()
    (work / "build" / "release").symlink_to(build_dir)


def run_page(blocks, work, env, python, notes):
    """Runs every block in order; fills each step's actual output."""
    interpreter = Interpreter(python, work, env) if python else None
    env = dict(env)
    try:
        for block in blocks:
            if block.kind == "pycon":
                if interpreter is None:
                    notes.append(f"line {block.fence + 1}: the Python module is not built: not run")
                    continue
                outputs = interpreter.run([s.source for s in block.steps])
                for step, output in zip(block.steps, outputs):
                    step.actual = output
                continue
            for step in block.steps:
                command = step.source
                if "python3" in command and python is None:
                    notes.append(f"line {step.first_output}: the Python module is not built: not run")
                    continue
                if python and python != DEBIAN_PYTHON:
                    command = command.replace(DEBIAN_PYTHON, python)
                missing = [program for word, program in NEEDS
                           if word in command and shutil.which(program) is None]
                if missing:
                    notes.append(f"line {step.first_output}: {missing[0]} is not installed: not run")
                    continue
                if command.startswith("export "):
                    done = subprocess.run(["bash", "-c", command + "\nenv -0"], cwd=work, env=env,
                                          capture_output=True, timeout=60)
                    env = dict(item.split("=", 1)
                               for item in done.stdout.decode().split("\0") if "=" in item)
                    step.actual = done.stderr.decode()
                    continue
                done = subprocess.run(["bash", "-c", command], cwd=work, env=env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=600)
                step.actual = done.stdout.decode("utf-8", "replace")
                if block.kind == "sh" and done.returncode != 0:
                    step.failed = done.returncode
    finally:
        if interpreter is not None:
            interpreter.close()


def output_lines(text):
    text = text.rstrip("\n")
    return text.split("\n") if text else []


def run_in_folder(page_blocks, source_dir, build_dir, env, python, notes):
    work = Path(tempfile.mkdtemp(prefix="doc-examples."))
    try:
        lay_out(work, source_dir, build_dir)
        run_page(page_blocks, work, env, python, notes)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--math-path", required=True)
    parser.add_argument("--python")
    parser.add_argument("--update", action="store_true")
    parser.add_argument("pages", nargs="+", type=Path)
    args = parser.parse_args()
    source_dir = args.source_dir.resolve()
    build_dir = args.build_dir.resolve()
    env = {k: v for k, v in os.environ.items() if k != "GLIBC_TUNABLES"}
    env.update(LC_ALL="C.UTF-8", COLUMNS="80")
    path = subprocess.run([args.math_path], capture_output=True, text=True, env=os.environ).stdout.strip()
    plain_env = dict(env, GLIBC_TUNABLES=PLAIN_TUNABLES)
    if args.update and path != "fma":
        sys.exit(f"the pages show the FMA path's output; this process runs on the {path} path")
    if os.environ.get("GLIBC_TUNABLES"):
        env["GLIBC_TUNABLES"] = os.environ["GLIBC_TUNABLES"]

    failed = False
    for page in args.pages:
        page = page.resolve()
        lines = page.read_text(encoding="utf-8").split("\n")
        blocks, errors = parse(lines, page)
        errors += check_links(page, lines, source_dir)
        if errors:
            print("\n".join(errors))
            failed = True
            continue
        notes = []
        run_in_folder(blocks, source_dir, build_dir, env, args.python, notes)
        for note in notes:
            print(f"{page.name}: {note}")
        name = page.relative_to(source_dir) if source_dir in page.parents else page

        for block in blocks:
            for step in block.steps:
                if step.failed is not None:
                    print(f"{name}:{step.first_output}: status {step.failed}: {step.source}")
                    print(step.actual, end="")
                    failed = True

        if args.update:
            plain_path = subprocess.run([args.math_path], capture_output=True, text=True,
                                        env=plain_env).stdout.strip()
            plain = None
            if plain_path == "plain":
                plain = parse(lines, page)[0]
                run_in_folder(plain, source_dir, build_dir, plain_env, args.python, [])
            else:
                print(f"{name}: GLIBC_TUNABLES does not select the plain path here: "
                      "the marks of the FMA path are left as they are")
            update(page, lines, blocks, plain)
            continue

        for block in blocks:
            if block.kind == "sh":
                continue
            if block.marked and path != "fma":
                print(f"{name}:{block.fence + 1}: output of the fma path, not compared on the {path} path")
                continue
            expected = [line for step in block.steps for line in step.expected]
            actual = [line for step in block.steps if step.actual is not None
                      for line in output_lines(step.actual)]
            if all(step.actual is None for step in block.steps):
                continue
            if expected != actual:
                failed = True
                print(f"{name}:{block.fence + 1}: the {block.kind} block prints otherwise "
                      "(cmake --build BUILD -t update-doc-examples writes what it prints):")
                sys.stdout.writelines(difflib.unified_diff(
                    [x + "\n" for x in expected], [x + "\n" for x in actual], "page", "run", n=1))
        runs = sum(len(b.steps) for b in blocks)
        print(f"{name}: {len(blocks)} blocks, {runs} commands and statements run")
    sys.exit(1 if failed else 0)


def update(page, lines, blocks, plain):
    """Writes the actual output in place of the expected, from the end of the
    page backwards so that the line numbers before stay valid."""
    edits = []  # (first, last, replacement)
    for index, block in enumerate(blocks):
        if block.kind != "sh":
            for step in block.steps:
                if step.actual is not None:
                    first = step.first_output
                    edits.append((first, first + len(step.expected), output_lines(step.actual)))
        if plain is not None and block.kind != "sh":
            other = plain[index]
            differs = any(a.actual != b.actual for a, b in zip(block.steps, other.steps))
            if differs and not block.marked:
                edits.append((block.fence, block.fence, [FMA_MARK]))
            elif not differs and block.marked:
                edits.append((block.fence - 1, block.fence, []))
    for first, last, replacement in sorted(edits, key=lambda e: (e[0], e[1]), reverse=True):
        lines[first:last] = replacement
    text = "\n".join(lines)
    if text != page.read_text(encoding="utf-8"):
        page.write_text(text, encoding="utf-8")
        print(f"{page.name}: updated")


if __name__ == "__main__":
    main()
