"""The package's build backend (PEP 517): scikit-build-core's where it can be
imported, as in pip's isolated build, which installs it from the package
index; otherwise a small builder of the same wheel from the standard library
and CMake alone, for offline builds with ``--no-build-isolation`` on Debian 12,
which packages no scikit-build-core.

Both take their settings from pyproject.toml: the metadata of ``[project]``,
the version by the regex of ``[tool.scikit-build.metadata.version]``, the build
type, definitions and install components of ``[tool.scikit-build]``. CMake's
install rules place every file of the package.
"""

import base64
import hashlib
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

try:
    from scikit_build_core.build import *  # noqa: F401,F403 (the hooks, re-exported)
except ImportError:
    import tomllib

    ROOT = pathlib.Path(__file__).resolve().parents[2]

    def _settings():
        with open(ROOT / "pyproject.toml", "rb") as file:
            return tomllib.load(file)

    def _version(settings):
        rule = settings["tool"]["scikit-build"]["metadata"]["version"]
        match = re.search(rule["regex"], (ROOT / rule["input"]).read_text())
        if match is None:
            raise RuntimeError(f"no version in {rule['input']}")
        return match.group("value")

    def _metadata(project, version):
        lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
                 f"Summary: {project['description']}",
                 f"License: {project['license']['text']}",
                 f"Requires-Python: {project['requires-python']}"]
        lines += [f"Classifier: {classifier}" for classifier in project.get("classifiers", [])]
        lines += [f"Requires-Dist: {requirement}" for requirement in project["dependencies"]]
        for extra, requirements in project.get("optional-dependencies", {}).items():
            lines.append(f"Provides-Extra: {extra}")
            lines += [f'Requires-Dist: {requirement}; extra == "{extra}"'
                      for requirement in requirements]
        lines.append("Description-Content-Type: text/markdown")
        return "\n".join(lines) + "\n\n" + (ROOT / project["readme"]).read_text()

    def _entry_points(project):
        return "[console_scripts]\n" + "".join(
            f"{name} = {target}\n" for name, target in project.get("scripts", {}).items())

    def _tag():
        interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
        platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
        return f"{interpreter}-{interpreter}{sys.abiflags}-{platform}"

    def _install_tree(settings, staging):
        """Configures, builds and installs the package's CMake components
        into staging."""
        build = settings["tool"]["scikit-build"]
        build_dir = staging.parent / "cmake-build"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     f"-DCMAKE_BUILD_TYPE={build['cmake']['build-type']}",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        configure += [f"-D{name}={value}" for name, value in build["cmake"]["define"].items()]
        configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))  # as scikit-build-core takes them
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir)], check=True)
        for component in build["install"]["components"]:
            subprocess.run(["cmake", "--install", str(build_dir), "--component", component,
                            "--prefix", str(staging)], check=True)

    def _record_line(name, data):
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        return f"{name},sha256={digest},{len(data)}\n"

    def get_requires_for_build_wheel(config_settings=None):
        return []

    def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
        settings = _settings()
        project = settings["project"]
        version = _version(settings)
        name = project["name"]
        tag = _tag()
        dist_info = f"{name}-{version}.dist-info"
        wheel_name = f"{name}-{version}-{tag}.whl"
        with tempfile.TemporaryDirectory() as scratch:
            staging = pathlib.Path(scratch) / "staging"
            _install_tree(settings, staging)
            generated = {
                f"{dist_info}/METADATA": _metadata(project, version),
                f"{dist_info}/WHEEL": ("Wheel-Version: 1.0\nGenerator: zvneighborhood_build\n"
                                       f"Root-Is-Purelib: false\nTag: {tag}\n"),
                f"{dist_info}/entry_points.txt": _entry_points(project),
            }
            record = ""
            with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                                 zipfile.ZIP_DEFLATED) as wheel:
                for path in sorted(p for p in staging.rglob("*") if p.is_file()):
                    archived = path.relative_to(staging).as_posix()
                    data = path.read_bytes()
                    wheel.writestr(zipfile.ZipInfo.from_file(path, archived), data,
                                   zipfile.ZIP_DEFLATED)
                    record += _record_line(archived, data)
                for archived, text in generated.items():
                    wheel.writestr(archived, text)
                    record += _record_line(archived, text.encode())
                wheel.writestr(f"{dist_info}/RECORD", record + f"{dist_info}/RECORD,,\n")
        return wheel_name
