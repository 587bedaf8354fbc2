"""Imported by an interpreter other than the one it was built for, the module
says which interpreter to run, before any import of numpy, pandas or its
compiled part can fail with a message that does not."""

import os
import subprocess
import sys

import pytest

import declfit


def import_declfit(prelude):
    """The standard error and status of `import declfit` in a new process of
    this interpreter, after PRELUDE has made it look like another one."""
    done = subprocess.run([sys.executable, "-c", prelude + "\nimport declfit"],
                          capture_output=True, text=True, env=os.environ, timeout=120)
    return done.stderr, done.returncode


def test_the_module_knows_its_interpreter():
    assert declfit._BUILT_FOR_VERSION == f"{sys.version_info[0]}.{sys.version_info[1]}"
    assert os.path.isabs(declfit._BUILT_FOR) and os.path.exists(declfit._BUILT_FOR)


@pytest.mark.parametrize("prelude, says", [
    pytest.param("import sys; sys.version_info = (3, 99, 0, 'final', 0)",
                 "and this is Python 3.99 (", id="another-version"),
    pytest.param("import sys; sys.modules['numpy'] = None",
                 ", which cannot import numpy: run ", id="without-numpy"),
    pytest.param("import sys; sys.modules['pandas'] = None",
                 ", which cannot import pandas: run ", id="without-pandas"),
    pytest.param("import sys; sys.modules['declfit._core'] = None",
                 ", which cannot load the compiled part (", id="without-the-compiled-part"),
])
def test_another_interpreter_is_told_which_to_run(prelude, says):
    err, status = import_declfit(prelude)
    assert status != 0
    last = err.strip().splitlines()[-1]
    assert last.startswith(f"ImportError: declfit was built for Python {declfit._BUILT_FOR_VERSION} "
                           f"({declfit._BUILT_FOR}), and this is Python "), err
    assert says in last, err
    assert last.split(": run ")[1].startswith(declfit._BUILT_FOR), err
