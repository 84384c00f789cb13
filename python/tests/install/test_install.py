"""The package installed as a user installs it, each into a fresh virtual
environment on the interpreter the tests run on, and imported from outside
the source tree: the wheel that the build front end makes from the
repository's pyproject.toml, and the package that cmake --install puts into
a prefix.  Both take the extension module of the build tree that CTest runs
in (QVR_CMAKE_TREE), so that nothing is compiled again.  Offline: pip may
not use an index, the dependencies come from the system's site packages."""

import json
import os
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[3]
TIMEOUT = 240  # seconds for each command; they take a few


def _env(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set (run the tests through CTest)")
    return value


def _run(command, **kwargs):
    env = dict(os.environ, **kwargs.pop("env", {}))
    env.pop("PYTHONPATH", None)  # the build tree's package must not be seen
    done = subprocess.run([str(part) for part in command], env=env, capture_output=True,
                          text=True, timeout=TIMEOUT, **kwargs)
    assert done.returncode == 0, f"{command}:\n{done.stdout}\n{done.stderr}"
    return done


def _venv(path, pip):
    _run([sys.executable, "-m", "venv", "--system-site-packages",
          *([] if pip else ["--without-pip"]), path])
    return path / "bin" / "python"


# Run by the environment's interpreter in a folder outside the source tree.
PROBE = """
import json, sys
import qvr
rec = qvr.read(sys.argv[1])
print(json.dumps({"file": qvr.__file__, "version": qvr.__version__,
                  "samples": len(rec.samples), "messages": len(rec.messages)}))
"""


@pytest.fixture(scope="module")
def demo(tmp_path_factory):
    """A demo recording and the sample and message lines qvr2asc gives it."""
    folder = tmp_path_factory.mktemp("demo")
    recording = folder / "demo.qvr"
    _run([_env("QVRDEMO"), recording])
    _run([_env("QVR2ASC"), "-y", "-q", recording, folder / "demo.asc"])
    lines = (folder / "demo.asc").read_text(encoding="latin-1").splitlines()
    samples = sum(1 for line in lines if line[:1].isdigit())
    messages = sum(1 for line in lines if line.startswith("MSG"))
    return recording, samples, messages


def _check_import(python, prefix, demo, workdir):
    recording, samples, messages = demo
    found = json.loads(_run([python, "-c", PROBE, recording], cwd=workdir).stdout)
    assert Path(found["file"]).is_relative_to(prefix)
    assert found["version"] == _env("QVR_VERSION")
    assert (found["samples"], found["messages"]) == (samples, messages)


def _package_files():
    """The files the package installs, beside the module: every python/qvr/*.py
    and the version the build writes."""
    return {p.name for p in (SOURCE / "python" / "qvr").glob("*.py")} | {"_version.py"}


def test_wheel_installs_into_a_fresh_environment(tmp_path, demo):
    env = {"QVR_CMAKE_TREE": _env("QVR_CMAKE_TREE"),
           "QVR_SETUP_BUILD_BASE": str(tmp_path / "setup")}
    _run([sys.executable, "-m", "build", "--no-isolation", "--wheel",
          "--outdir", tmp_path / "dist", SOURCE], env=env)
    (wheel,) = (tmp_path / "dist").glob("*.whl")
    assert wheel.name.startswith(f"qvr-{_env('QVR_VERSION')}-")
    with zipfile.ZipFile(wheel) as archive:
        names = {n.split("/", 1)[1] for n in archive.namelist() if n.startswith("qvr/")}
    modules = {n for n in names if n.startswith("_qvr.") and n.endswith(".so")}
    assert len(modules) == 1 and names - modules == _package_files()

    venv = tmp_path / "venv"
    python = _venv(venv, pip=True)
    _run([python, "-m", "pip", "install", "--no-index", "--disable-pip-version-check", wheel])
    _check_import(python, venv, demo, tmp_path)
    # The console command is installed and starts the package's main().
    command = _run([venv / "bin" / "python", "-c",
                    "import importlib.metadata as m;"
                    "print(m.entry_points(group='console_scripts')['qvr'].value)"], cwd=tmp_path)
    assert command.stdout.strip() == "qvr.__main__:main"
    assert (venv / "bin" / "qvr").exists()


def test_cmake_install_puts_the_package_where_the_environment_finds_it(tmp_path, demo):
    venv = tmp_path / "venv"
    python = _venv(venv, pip=False)
    _run(["cmake", "--install", _env("QVR_CMAKE_TREE"), "--component", "python",
          "--prefix", venv])
    _check_import(python, venv, demo, tmp_path)
    (folder,) = {p.parent for p in venv.rglob("qvr/__init__.py")}
    assert {p.name for p in folder.glob("*.py")} == _package_files()
