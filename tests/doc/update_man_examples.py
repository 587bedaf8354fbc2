#!/usr/bin/env python3
"""Rewrites the printed lines of a manual page's examples from real runs.

    update_man_examples.py PAGE BIN_DIR SOURCE_DIR

Each block between '.\\" example: begin' and '.\\" example: end' keeps its
requests and its commands (lines starting with '$ '); the lines after each
command become what it prints now, run as man_examples.sh runs it, escaped
for the formatter. A reviewer sees the change of output as a diff of PAGE.
"""
import os
import subprocess
import sys
import tempfile

page, bin_dir, source_dir = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])


def plain(line):
    return line.replace("\\-", "-").replace("\\e", "\\")


def escaped(line):
    line = line.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + line if line.startswith((".", "'")) else line


with tempfile.TemporaryDirectory() as work:
    os.symlink(os.path.join(source_dir, "examples"), os.path.join(work, "examples"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def run(command):
        done = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        return done.stdout.splitlines()

    out, inside, command = [], False, None
    with open(page) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line == '.\\" example: begin':
            inside = True
        elif line == '.\\" example: end':
            inside = False
        if not inside or line.startswith(".") or not line.startswith("$ "):
            if not inside or line.startswith(".") or line.startswith('.\\"'):
                out.append(line)
            i += 1
            continue
        # A command, continued after a trailing backslash, then its output.
        command_lines = [line]
        while plain(command_lines[-1]).endswith("\\") and i + 1 < len(lines):
            i += 1
            command_lines.append(lines[i])
        out.extend(command_lines)
        command = "\n".join(plain(l) for l in command_lines)[2:]
        out.extend(escaped(l) for l in run(command))
        i += 1
        while i < len(lines) and not lines[i].startswith(".") and not lines[i].startswith("$ "):
            i += 1
    with open(page, "w") as f:
        f.write("\n".join(out))
