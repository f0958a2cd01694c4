"""The program's version as the build declares it: the VERSION of the project() line in CMakeLists.txt."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"^project\(\s*\S+\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]", f.read(), re.M)
    if not m:
        raise RuntimeError("CMakeLists.txt has no project(NAME VERSION x.y.z ...) line")
    return m.group(1)
