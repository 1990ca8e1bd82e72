#!/usr/bin/env python3
"""Tests of tools/check_layering.py against small source trees built in a temporary folder.

Usage: check_layering_test.py PATH_TO_CHECK_LAYERING_PY [unittest options]
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = None  # set from the command line


def run_checker(files):
    """Writes files ({path: text}) under a fresh root and runs the checker on it; returns
    the exit status and the output."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                source.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout


def including(written):
    return f'#pragma once\n#include <vector>\n#include "{written}"\n'


# Includes that follow the order, in the forms the tree uses: relative to src/, to
# Include/Platform/, to Include/Public/ and to the including file's own folder.
LAYERED_TREE = {
    "Include/Platform/nrx_object.h": "#pragma once\n",
    "Include/Public/hullapi/Impl/unicode.h": including("nrx_object.h"),
    "Include/Public/hullapi/Impl/gb2312.h": including("unicode.h"),
    "Include/Public/jzsdk/jzsdk.h": including("hullapi/Impl/gb2312.h"),
    "src/base/object/smart_ptr.h": including("nrx_object.h"),
    "src/base/logging/logger.h": including("base/object/smart_ptr.h"),
    "src/base/streams/stream.h": including("base/logging/logger.h"),
    "src/base/object/registry.h": including("smart_ptr.h"),
    "src/update/update_manage.h": including("base/streams/stream.h"),
    "src/api/result/result.h": including("update/update_manage.h"),
    "src/scan/tasks/scan_task.h": including("api/result/result.h"),
    "src/scan/scan_item.cpp": including("tasks/scan_task.h"),
    "src/api/exports.cpp": including("scan/tasks/scan_task.h") + '#include "jzsdk/jzsdk.h"\n',
}


class CheckLayeringTest(unittest.TestCase):

    def test_tree_that_follows_the_order_passes_with_a_summary(self):
        status, output = run_checker(LAYERED_TREE)
        self.assertEqual(status, 0, output)
        self.assertRegex(output, r"^layering: 0 problem\(s\) in 13 include\(s\) of 13 file\(s\)\n$")

    def test_include_against_the_order_fails_naming_file_line_include_and_layers(self):
        cases = [
            ("src/base/threads/pool.h", "scan/scan_item.h", "src/scan/scan_item.h",
             "layer src/base/threads may not include layer src/scan"),
            ("src/base/object/object.h", "base/streams/stream.h", "src/base/streams/stream.h",
             "layer src/base/object may not include layer src/base/streams"),
            ("src/base/streams/stream.h", "cloud/client.h", "src/cloud/client.h",
             "layer src/base/streams may not include layer src/cloud"),
            ("Include/Platform/nrx_base.h", "base/object/smart_ptr.h",
             "src/base/object/smart_ptr.h", "layer Include may not include layer src/base/object"),
            ("src/cloud/client.cpp", "update/update_manage.h", "src/update/update_manage.h",
             "layer src/cloud may not include layer src/update"),
            ("src/api/result/result.h", "scan/scan_item.h", "src/scan/scan_item.h",
             "layer src/api/result may not include layer src/scan"),
            ("src/scan/deep/task.cpp", "api/exports.h", "src/api/exports.h",
             "layer src/scan may not include layer src/api"),
        ]
        for path, written, target, complaint in cases:
            with self.subTest(path=path, written=written):
                status, output = run_checker({
                    target: "#pragma once\n",
                    path: "// leading line\n" + including(written),
                })
                self.assertEqual(status, 1, output)
                self.assertIn(f"{path}:4: includes {written} ({complaint})\n", output)
                self.assertIn("layering: 1 problem(s)", output)

    def test_timer_may_reach_the_update_manager_and_nothing_else_passes_for_it(self):
        update = {"src/update/update_manage.h": "#pragma once\n",
                  "src/update/update_handle.h": "#pragma once\n"}
        status, output = run_checker(
            {**update, "src/base/threads/timer.cpp": including("update/update_manage.h")})
        self.assertEqual(status, 0, output)
        refused = [
            ("src/base/threads/timer.h", "update/update_manage.h"),
            ("src/base/threads/timer.cpp", "update/update_handle.h"),
            ("src/base/threads/timer_task.cpp", "update/update_manage.h"),
            ("src/cloud/timer.cpp", "update/update_manage.h"),
        ]
        for path, written in refused:
            with self.subTest(path=path, written=written):
                status, output = run_checker({**update, path: including(written)})
                self.assertEqual(status, 1, output)
                self.assertIn(f"{path}:3: includes {written} (layer ", output)

    def test_include_that_resolves_to_no_file_fails(self):
        status, output = run_checker({"src/scan/scan_item.cpp": including("api/gone.h")})
        self.assertEqual(status, 1, output)
        self.assertIn("src/scan/scan_item.cpp:3: includes api/gone.h (resolves to no file)",
                      output)

    def test_file_in_a_folder_the_table_does_not_name_fails(self):
        cases = [
            # the including file itself
            ({"src/newpart/thing.cpp": "#pragma once\n"},
             "src/newpart/thing.cpp: folder not in the layer table"),
            ({"src/main.cpp": "#pragma once\n"}, "src/main.cpp: folder not in the layer table"),
            ({"src/base/thing.h": "#pragma once\n"}, "src/base/thing.h: folder not in the layer table"),
            ({"src/base/newconcern/thing.h": "#pragma once\n"},
             "src/base/newconcern/thing.h: folder not in the layer table"),
            # the included file, reached outside the scanned folders
            ({"src/api/exports.cpp": including("../../platform/stand_in.h"),
              "platform/stand_in.h": "#pragma once\n"},
             "src/api/exports.cpp:3: includes ../../platform/stand_in.h "
             "(platform/stand_in.h: folder not in the layer table)"),
        ]
        for files, complaint in cases:
            with self.subTest(complaint=complaint):
                status, output = run_checker(files)
                self.assertEqual(status, 1, output)
                self.assertIn(complaint + "\n", output)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
