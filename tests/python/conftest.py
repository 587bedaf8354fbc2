"""What the module's tests share: the programs to compare with, and the
writer that turns a DataFrame of results into the programs' CSV bytes."""

import os
import subprocess
from pathlib import Path

import pandas as pd
import pytest

import declfit

SOURCE_DIR = Path(os.environ["DECLFIT_SOURCE_DIR"])
EXAMPLES = SOURCE_DIR / "examples"


def program(name):
    path = os.environ.get(name)
    if not path:
        pytest.skip(f"{name} is not set")
    return path


def run(program_path, args, cwd=None):
    """The program's standard output, standard error and status."""
    done = subprocess.run([program_path, *map(str, args)], capture_output=True, cwd=cwd)
    return done.stdout, done.stderr, done.returncode


def batch(args, cwd=None):
    return run(program("DECLFIT_BATCH"), ["--quiet", *args], cwd=cwd)


def words(options):
    """The programs' words for keyword options, --name=value as the module
    spells them (only the forms these tests use)."""
    out = []
    for key, value in options.items():
        name = "--" + key.replace("_", "-")
        if value is True:
            out.append(name)
        elif isinstance(value, list):
            out.extend(f"{name}={v}" for v in value)
        elif value is not None and value is not False:
            out.append(f"{name}={value}")
    return out


def csv_field(value):
    """One value as the programs write it: numbers by declfit.format_number,
    text quoted as RFC 4180 asks, nothing for a missing value."""
    if value is None or value is pd.NA:
        return b""
    if isinstance(value, float):
        return declfit.format_number(value).encode()
    if isinstance(value, int):
        return str(value).encode()
    text = value.encode("utf-8", "surrogateescape")
    if any(c in text for c in b',"\r\n'):
        text = b'"' + text.replace(b'"', b'""') + b'"'
    return text


def to_csv_bytes(df):
    lines = [b",".join(csv_field(c) for c in df.columns)]
    for row in df.itertuples(index=False):
        lines.append(b",".join(csv_field(x.item() if hasattr(x, "item") else x) for x in row))
    return b"\n".join(lines) + b"\n"
