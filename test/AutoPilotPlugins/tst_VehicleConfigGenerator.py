#!/usr/bin/env python3
"""The page generator on the program's page definitions and on broken ones."""

import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv[1]
DEFINITIONS = sys.argv[2]


def run(source, output):
    return subprocess.run([sys.executable, GENERATOR, source, output], capture_output=True, text=True)


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def _write(self, doc):
        path = os.path.join(self.tmp.name, "Broken.VehicleConfig.json")
        with open(path, "w", encoding="utf-8") as handle:
            json.dump(doc, handle)
        return path

    def test_definitions_generate_identically_twice(self):
        definitions = sorted(glob.glob(os.path.join(DEFINITIONS, "*.VehicleConfig.json")))
        self.assertGreaterEqual(len(definitions), 2)
        for source in definitions:
            first = os.path.join(self.tmp.name, "first.qml")
            second = os.path.join(self.tmp.name, "second.qml")
            self.assertEqual(run(source, first).returncode, 0, source)
            self.assertEqual(run(source, second).returncode, 0, source)
            with open(first, encoding="utf-8") as a, open(second, encoding="utf-8") as b:
                text = a.read()
                self.assertEqual(text, b.read(), source)
            self.assertTrue(text.startswith("// This file is auto-generated. Do not edit.\n"))
            with open(source, encoding="utf-8") as handle:
                doc = json.load(handle)
            context = os.path.basename(source)
            for section in doc["sections"]:
                # Every section id is a page entry, translated in the definition's context.
                self.assertIn(f'qsTranslate("{context}", "{section["title"]}")', text)
                for keyword in section.get("keywords", []):
                    self.assertIn(json.dumps(keyword.lower()), text)

    def test_names_known_to_the_page_are_accepted(self):
        path = self._write({"fileType": "VehicleConfig", "version": 1, "constants": {"_off": 0}, "params": {"_p": "P"},
                            "bindings": {"_pOn": "_p !== null && _p.rawValue !== _off && Math.abs(_p.rawValue) > 1"},
                            "sections": [{"title": "A", "showWhen": "controller.vehicle.multiRotor && _pOn", "controls": [
                                {"param": "X", "showWhen": "fact.rawValue === 'a\\'b' || [1, 2].some((v) => v === fact.rawValue)"},
                                {"param": "Y", "control": "factslider", "linkedParams": {"Z": "value * 2"}}]}]})
        result = run(path, os.path.join(self.tmp.name, "out.qml"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_defaults_without_imports_or_controller(self):
        path = self._write({"fileType": "VehicleConfig", "version": 1, "sections": [{"title": "Only", "controls": []}]})
        out = os.path.join(self.tmp.name, "out.qml")
        self.assertEqual(run(path, out).returncode, 0)
        with open(out, encoding="utf-8") as handle:
            text = handle.read()
        imports = [line for line in text.splitlines() if line.startswith("import ")]
        self.assertEqual(imports[:3], ["import QtQuick", "import QtQuick.Controls", "import QtQuick.Layouts"])
        self.assertIn("FactPanelController { id: controller }", text)

    def test_broken_definitions_are_refused_with_file_and_key(self):
        cases = [
            ({"fileType": "VehicleConfig", "version": 1, "sections": [], "colour": "red"}, '"colour"'),
            ({"fileType": "VehicleConfig", "version": 1, "sections": [{"title": "A", "controls": [{"param": "X", "lable": "typo"}]}]},
             'sections[0].controls[0]: unknown key "lable"'),
            ({"fileType": "VehicleConfig", "version": 1, "sections": [{"title": "A", "showWhen": "(a && b", "controls": []}]},
             "sections[0].showWhen"),
            ({"fileType": "VehicleConfig", "version": 1, "sections": [{"title": "A", "controls": [{"param": "X", "control": "slider"}]}]},
             'unknown control kind "slider"'),
            ({"fileType": "Other", "version": 1, "sections": []}, '"fileType"'),
            # A misspelt handle would give a page that builds and only fails when it is shown.
            ({"fileType": "VehicleConfig", "version": 1, "params": {"_fenceEnable": "FENCE_ENABLE"},
              "sections": [{"title": "Fence", "showWhen": "_fenceEnable && _fenceEnabel.rawValue === 1", "controls": []}]},
             'sections[0].showWhen: unknown name "_fenceEnabel"'),
            ({"fileType": "VehicleConfig", "version": 1, "bindings": {"_on": "_missing !== null"}, "sections": []},
             'bindings._on: unknown name "_missing"'),
            ({"fileType": "VehicleConfig", "version": 1, "sections": [{"title": "A", "controls": [
                {"param": "X", "control": "factslider", "linkedParams": {"Y": "valeu * 2"}}]}]},
             'sections[0].controls[0].linkedParams.Y: unknown name "valeu"'),
        ]
        for doc, expected in cases:
            path = self._write(doc)
            out = os.path.join(self.tmp.name, "out.qml")
            result = run(path, out)
            self.assertNotEqual(result.returncode, 0, expected)
            self.assertIn("Broken.VehicleConfig.json", result.stderr)
            self.assertIn(expected, result.stderr)
            self.assertFalse(os.path.exists(out), expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
