#!/usr/bin/env python3
"""scripts/check-includes on small made-up trees."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

# base <- mid <- top; group is an INTERFACE library that stands for mid; app links only group.
TREE = {
    "CMakeLists.txt": "set(PELMO_MODULES\n  base mid top group app)\nadd_executable(prog main.cpp)\n"
                      "target_link_libraries(prog PRIVATE m_top)\n",
    "base/CMakeLists.txt": "add_library(m_base INTERFACE)\n",
    "base/Base.h": "#pragma once\n",
    "mid/CMakeLists.txt": "pelmo_module(NAME m_mid DEPS m_base PKG glib-2.0)\n",
    "mid/Mid.h": '#include "base/Base.h"\n',
    "top/CMakeLists.txt": "pelmo_module(NAME m_top DEPS m_mid\n  Threads::Threads)\n",
    "top/Top.cpp": '#include "top/Top.h"\n#include "mid/Mid.h"\n#include <vector>\n#include "Local.h"\n',
    "top/Top.h": "#pragma once\n",
    "group/CMakeLists.txt": 'add_library(g INTERFACE)\ntarget_link_libraries(g INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,m_mid>")\n',
    "app/CMakeLists.txt": "pelmo_module(NAME m_app DEPS g)\n",
    "app/App.cpp": '#include "mid/Mid.h"\n',
    "main.cpp": '#include "base/Base.h"\n#include "top/Top.h"\n',
    "tests/top/CMakeLists.txt": "pelmo_test(NAME top_tests SOURCES TopTest.cpp DEPS m_top)\n",
    "tests/top/TopTest.cpp": '#include "base/Base.h"\n#include "top/Top.h"\n',
    "build/top/Generated.cpp": '#include "app/App.h"\n',
}


class CheckIncludesTest(unittest.TestCase):
    def run_on(self, changes):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**TREE, **changes}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            return done.returncode, done.stdout.splitlines()

    def test_a_tree_that_keeps_its_layers_passes(self):
        # Direct links, a grouping target seen through, transitive links for programs and tests,
        # unknown folders and build folders ignored.
        self.assertEqual(self.run_on({}), (0, []))

    def test_includes_outside_the_links_are_reported_with_their_line(self):
        cases = [
            ("top/Top.cpp", '#include "top/Top.h"\n#include "base/Base.h"\n',
             'top/Top.cpp:2: includes "base/Base.h" but m_top does not link base'),
            ("app/App.cpp", '#include "top/Top.h"\n',
             'app/App.cpp:1: includes "top/Top.h" but m_app does not link top'),
            ("tests/top/TopTest.cpp", '#include "app/App.h"\n',
             'tests/top/TopTest.cpp:1: includes "app/App.h" but top_tests does not link app'),
            ("main.cpp", '  #  include "app/App.h"\n',
             'main.cpp:1: includes "app/App.h" but prog does not link app'),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path):
                self.assertEqual(self.run_on({path: text}), (1, [fault]))

    def test_a_module_listed_before_what_it_links_is_reported(self):
        status, lines = self.run_on({"CMakeLists.txt": TREE["CMakeLists.txt"].replace("base mid", "mid base")})
        self.assertEqual((status, lines), (1, ["CMakeLists.txt: PELMO_MODULES lists mid before base, which it links"]))


if __name__ == "__main__":
    unittest.main()
