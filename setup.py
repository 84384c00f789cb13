"""Builds the Python package qvr: its pure-Python files from python/qvr, and
its extension module _qvr and _version.py from the project's CMake build
(configured for the interpreter that runs this, with the programs and the
tests left out, and only the module's target built).

Environment:
- QVR_SETUP_BUILD_BASE: the directory for setuptools' and CMake's build files
  (default build-python in the source tree; a second install reuses what the
  first built).
- QVR_CMAKE_TREE: a CMake build tree of this source in which _qvr is already
  built: its module is packaged as it is, without configuring or building.
- CMAKE_BUILD_PARALLEL_LEVEL: the build's jobs (default: every core).
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
BUILD_BASE = Path(os.environ.get("QVR_SETUP_BUILD_BASE", ROOT / "build-python")).resolve()


def project_version():
    """The version in the project() command of the top-level CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(\s*qvr\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text, re.MULTILINE)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(qvr VERSION ...)")
    return found.group(1)


def cached(tree, name):
    """The value of a CMake cache entry of the build tree, or None."""
    cache = tree / "CMakeCache.txt"
    if not cache.exists():
        return None
    for line in cache.read_text(encoding="utf-8", errors="replace").splitlines():
        key, _, value = line.partition("=")
        if key.split(":")[0] == name:
            return value
    return None


class CMakeBuild(build_ext):
    """Takes the extension module from the project's CMake build."""

    def run(self):
        given = os.environ.get("QVR_CMAKE_TREE")
        tree = self.built_tree(Path(given).resolve()) if given else self.cmake_build()
        package = tree / "python" / "qvr"
        module = package / ("_qvr" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not module.exists():
            raise RuntimeError(f"{module} does not exist: the build tree has no module "
                               f"for this interpreter ({sys.executable})")
        for ext in self.extensions:
            target = Path(self.get_ext_fullpath(ext.name))
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(module, target)
            shutil.copyfile(package / "_version.py", target.parent / "_version.py")

    def built_tree(self, tree):
        source = cached(tree, "CMAKE_HOME_DIRECTORY")
        if source is None or Path(source).resolve() != ROOT:
            raise RuntimeError(f"QVR_CMAKE_TREE={tree} is not a CMake build tree of {ROOT}")
        return tree

    def cmake_build(self):
        tree = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(tree),
                     "-DCMAKE_BUILD_TYPE=Release", "-DQVR_BUILD_PROGRAMS=OFF",
                     "-DBUILD_TESTING=OFF", "-DQVR_BUILD_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja") and not (tree / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        build = ["cmake", "--build", str(tree), "--target", "_qvr"]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(self.parallel or os.cpu_count() or 1)]
        subprocess.run(configure, check=True)
        subprocess.run(build, check=True)
        return tree


BUILD_BASE.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["qvr"],
    package_dir={"qvr": "python/qvr"},
    # The package has no data files (MANIFEST.in's are for the sources).
    include_package_data=False,
    ext_modules=[Extension("qvr._qvr", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD_BASE)},
             "egg_info": {"egg_base": str(BUILD_BASE)}},
)
