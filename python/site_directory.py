# SPDX-License-Identifier: LGPL-2.1-or-later
"""Prints where a package goes below an install prefix, for this interpreter.

Run by python/CMakeLists.txt as `python3 site_directory.py PREFIX`; prints the directory
relative to PREFIX. Debian's interpreter reads its own packages from /usr/lib/python3/
dist-packages and locally installed ones from /usr/local/lib/python3.X/dist-packages; any
other prefix (~/.local, /opt/icv) gets the layout Python itself uses below a prefix,
lib/python3.X/site-packages, which is the user site for ~/.local.
"""

import os
import sys
import sysconfig


def site_directory(prefix):
    prefix = os.path.normpath(prefix)
    schemes = sysconfig.get_scheme_names()
    if prefix == "/usr" and "deb_system" in schemes:
        path = sysconfig.get_path("platlib", "deb_system", {"platbase": "/usr", "base": "/usr"})
    elif prefix == "/usr/local" and "posix_local" in schemes:
        path = sysconfig.get_path("platlib", "posix_local", {"platbase": "/usr", "base": "/usr"})
    else:
        path = sysconfig.get_path("platlib", "posix_prefix", {"platbase": prefix, "base": prefix})
    return os.path.relpath(path, prefix)


if __name__ == "__main__":
    print(site_directory(sys.argv[1]))
