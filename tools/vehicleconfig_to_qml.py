#!/usr/bin/env python3
"""Turns a ".VehicleConfig.json" page definition into its QML setup page.

usage: vehicleconfig_to_qml.py <definition.VehicleConfig.json> <output Component.qml>

The output depends only on the definition, so two runs give identical files. A definition with
an unknown key, a key of the wrong type or an unbalanced expression stops the build with the file
and the key named.
"""

import json
import os
import re
import sys

ROOT_KEYS = {"fileType": str, "version": int, "imports": list, "controllerType": str, "constants": dict,
             "params": dict, "bindings": dict, "sections": list}
SECTION_KEYS = {"title": str, "keywords": list, "image": str, "showWhen": str, "repeat": dict, "controls": list}
REPEAT_KEYS = {"paramPrefix": str, "probePostfix": str, "indexing": str, "startIndex": int, "firstIndexOmitsNumber": bool,
               "enableParam": str, "disabledParamValue": str, "disabledSection": dict}
DISABLED_SECTION_KEYS = {"heading": str, "enabledParamValue": str}
CONTROL_KEYS = {"param": str, "label": str, "control": str, "optional": bool, "showWhen": str, "enableWhen": str, "raw": bool,
                "options": list, "toggleCheckbox": dict, "bitMask": int, "firstEntryIsAll": bool, "enumValues": list,
                "indent": bool, "smallFont": bool, "warning": bool, "description": str, "sliderFrom": (int, float),
                "sliderTo": (int, float), "majorTickStepSize": (int, float), "decimalPlaces": int, "linkedParams": dict,
                "dialogButton": dict, "component": str}
OPTION_KEYS = {"label": str, "value": str, "checked": str}
TOGGLE_KEYS = {"checked": str, "onChecked": str, "onUnchecked": str}
ENUM_VALUE_KEYS = {"value": (int, float), "label": str}
DIALOG_KEYS = {"text": str, "dialogComponent": str, "buttonAfter": bool, "dialogParams": dict}
FACT_CONTROLS = {"LabelledFactTextField", "LabelledFactComboBox", "FactCheckBoxSlider", "FactBitMaskCheckBoxSlider", "FactBitmask"}
CONTROL_KINDS = {None, "combobox", "checkbox", "bitmask", "bitmaskCheckbox", "toggleCheckbox", "radiogroup", "label",
                 "factslider", "dialogButton", "component"}


class DefinitionError(Exception):
    pass


def check_keys(obj, allowed, where):
    if not isinstance(obj, dict):
        raise DefinitionError(f"{where}: expected an object")
    for key, value in obj.items():
        if key not in allowed:
            raise DefinitionError(f"{where}: unknown key \"{key}\"")
        expected = allowed[key]
        if expected is int and isinstance(value, bool):
            raise DefinitionError(f"{where}: key \"{key}\" has the wrong type")
        if not isinstance(value, expected):
            raise DefinitionError(f"{where}: key \"{key}\" has the wrong type")


def check_expression(text, where):
    """Catches the usual slips in an expression: unbalanced brackets and unterminated strings."""
    stack = []
    pairs = {")": "(", "]": "[", "}": "{"}
    quote = None
    escaped = False
    for ch in text:
        if quote:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == quote:
                quote = None
            continue
        if ch in "\"'":
            quote = ch
        elif ch in "([{":
            stack.append(ch)
        elif ch in ")]}":
            if not stack or stack.pop() != pairs[ch]:
                raise DefinitionError(f"{where}: unbalanced expression: {text}")
    if quote or stack or not text.strip():
        raise DefinitionError(f"{where}: incomplete expression: {text}")


# Names an expression may use besides the definition's own constants, parameter handles and
# bindings: the page's controller, the row's parameter, the slider value of linked parameters,
# the helpers of a repeated battery section and what JavaScript and QML give every binding.
PAGE_NAMES = {"controller", "fact", "value", "ScreenTools", "Aerivon", "setupPage", "_margins",
              "_prefix", "_rawIndex", "_displayIndex", "_sectionId", "_fullParamName", "_enableFact", "index",
              "_battPrefixForIndex", "_battLabelForIndex"}
SCRIPT_NAMES = {"true", "false", "null", "undefined", "this", "typeof", "instanceof", "new", "in", "of", "let", "const",
                "var", "function", "return", "if", "else", "void", "Math", "Number", "String", "Boolean", "Array", "Object",
                "JSON", "parseInt", "parseFloat", "isNaN", "isFinite", "Qt", "NaN", "Infinity"}
IDENTIFIER = re.compile(r"(?<![\w.$])([A-Za-z_$][\w$]*)")
STRING_LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')


def check_names(text, where, known):
    """Refuses an expression naming something the page does not have, such as a misspelt handle:
    the page would otherwise be built and only fail when it is shown."""
    code = STRING_LITERAL.sub('""', text)
    for match in IDENTIFIER.finditer(code):
        word = match.group(1)
        if word in known or word in PAGE_NAMES or word in SCRIPT_NAMES:
            continue
        # Arrow-function and function parameters are names of their own.
        if re.search(r"(?:\(|,)\s*" + re.escape(word) + r"\s*(?:,|\)\s*=>)|\b" + re.escape(word) + r"\s*=>", code):
            continue
        raise DefinitionError(f"{where}: unknown name \"{word}\" in expression: {text}")


def validate(doc, path):
    name = os.path.basename(path)
    check_keys(doc, ROOT_KEYS, name)
    if doc.get("fileType") != "VehicleConfig":
        raise DefinitionError(f"{name}: key \"fileType\" must be \"VehicleConfig\"")
    if doc.get("version") != 1:
        raise DefinitionError(f"{name}: key \"version\" must be 1")
    for key, value in doc.get("bindings", {}).items():
        check_expression(value, f"{name}: bindings.{key}")
    for key, value in doc.get("params", {}).items():
        if isinstance(value, dict):
            check_keys(value, {"name": str, "existsOnly": bool}, f"{name}: params.{key}")
        elif not isinstance(value, str):
            raise DefinitionError(f"{name}: params.{key} has the wrong type")
    for s_index, section in enumerate(doc.get("sections", [])):
        where = f"{name}: sections[{s_index}]"
        check_keys(section, SECTION_KEYS, where)
        if "showWhen" in section:
            check_expression(section["showWhen"], f"{where}.showWhen")
        if "repeat" in section:
            check_keys(section["repeat"], REPEAT_KEYS, f"{where}.repeat")
            if "disabledSection" in section["repeat"]:
                check_keys(section["repeat"]["disabledSection"], DISABLED_SECTION_KEYS, f"{where}.repeat.disabledSection")
        for c_index, control in enumerate(section.get("controls", [])):
            cwhere = f"{where}.controls[{c_index}]"
            check_keys(control, CONTROL_KEYS, cwhere)
            if control.get("control") not in CONTROL_KINDS:
                raise DefinitionError(f"{cwhere}: unknown control kind \"{control.get('control')}\"")
            for key in ("showWhen", "enableWhen"):
                if key in control:
                    check_expression(control[key], f"{cwhere}.{key}")
            for o_index, option in enumerate(control.get("options", [])):
                check_keys(option, OPTION_KEYS, f"{cwhere}.options[{o_index}]")
                for key in ("value", "checked"):
                    if key in option:
                        check_expression(option[key], f"{cwhere}.options[{o_index}].{key}")
            if "toggleCheckbox" in control:
                check_keys(control["toggleCheckbox"], TOGGLE_KEYS, f"{cwhere}.toggleCheckbox")
                for key, value in control["toggleCheckbox"].items():
                    check_expression(value, f"{cwhere}.toggleCheckbox.{key}")
            for e_index, entry in enumerate(control.get("enumValues", [])):
                check_keys(entry, ENUM_VALUE_KEYS, f"{cwhere}.enumValues[{e_index}]")
            if "dialogButton" in control:
                check_keys(control["dialogButton"], DIALOG_KEYS, f"{cwhere}.dialogButton")
                for key, value in control["dialogButton"].get("dialogParams", {}).items():
                    check_expression(str(value), f"{cwhere}.dialogButton.dialogParams.{key}")
            for key, value in control.get("linkedParams", {}).items():
                if not isinstance(value, str):
                    raise DefinitionError(f"{cwhere}.linkedParams.{key} has the wrong type")
                check_expression(value, f"{cwhere}.linkedParams.{key}")
    for where, text in expressions(doc, name):
        check_names(text, where, set(doc.get("constants", {})) | set(doc.get("params", {})) | set(doc.get("bindings", {})))


def expressions(doc, name):
    """Every expression of a definition with the place it stands, for the checks above."""
    for key, value in doc.get("bindings", {}).items():
        yield f"{name}: bindings.{key}", value
    for s_index, section in enumerate(doc.get("sections", [])):
        where = f"{name}: sections[{s_index}]"
        if "showWhen" in section:
            yield f"{where}.showWhen", section["showWhen"]
        for c_index, control in enumerate(section.get("controls", [])):
            cwhere = f"{where}.controls[{c_index}]"
            for key in ("showWhen", "enableWhen"):
                if key in control:
                    yield f"{cwhere}.{key}", control[key]
            for o_index, option in enumerate(control.get("options", [])):
                for key in ("value", "checked"):
                    if key in option:
                        yield f"{cwhere}.options[{o_index}].{key}", option[key]
            for key, value in control.get("toggleCheckbox", {}).items():
                yield f"{cwhere}.toggleCheckbox.{key}", value
            for key, value in control.get("linkedParams", {}).items():
                yield f"{cwhere}.linkedParams.{key}", value
            for key, value in control.get("dialogButton", {}).get("dialogParams", {}).items():
                yield f"{cwhere}.dialogButton.dialogParams.{key}", str(value)


def js(text):
    return json.dumps(text, ensure_ascii=False)


def battery_prefix(prefix, i):
    if i == 0:
        return prefix + "_"
    if i <= 8:
        return f"{prefix}{i + 1}_"
    return f"{prefix}{chr(65 + i - 9)}_"


def count_property_name(title):
    return "_" + title.lower().replace(" ", "_") + "Count"


class Writer:
    def __init__(self, ctx):
        self.lines = []
        self.ctx = ctx
        self.row_count = 0

    def next_row_id(self):
        self.row_count += 1
        return f"_row{self.row_count}"

    def line(self, depth=0, text=""):
        self.lines.append(("    " * depth + text) if text else "")

    def tr(self, text):
        return f"qsTranslate({js(self.ctx)}, {js(text)})"


def param_expr(control, repeated):
    if "param" not in control:
        return None
    if repeated:
        return f"_fullParamName({js(control['param'])})"
    return js(control["param"])



def write_section_controls(w, indent, section, repeated, visible):
    """A section's icon, its column of controls and its visibility, at the section's own indent.
    A section whose rows are all hidden (the vehicle lacks their parameters, or their conditions
    are false) is hidden with them rather than drawn as an empty frame."""
    if section.get("image"):
        w.line(indent, f"iconSource: {js(section['image'])}")
    w.line(indent, "ColumnLayout {")
    w.line(indent + 1, "Layout.fillWidth: true")
    row_ids = [write_control(w, indent + 1, control, repeated) for control in section.get("controls", [])]
    w.line(indent, "}")
    # A row's own "_shown" (not its "visible", which is false while the section is hidden).
    any_row = " || ".join(f"{row_id}._shown" for row_id in row_ids) if row_ids else "true"
    w.line(indent, f"readonly property bool _anyRowShown: {any_row}")
    w.line(indent, f"visible: {visible} && _anyRowShown")

def write_control(w, depth, control, repeated):
    kind = control.get("control")
    pexpr = param_expr(control, repeated)
    label = control.get("label", "")
    show = control.get("showWhen")
    conditions = []
    if pexpr:
        conditions.append("fact !== null")
    if show:
        conditions.append(f"({show})")
    visible = " && ".join(conditions) if conditions else "true"

    row_id = w.next_row_id()

    def head(qml_type):
        w.line(depth, f"{qml_type} {{")
        w.line(depth + 1, f"id: {row_id}")
        w.line(depth + 1, "Layout.fillWidth: true")
        if control.get("indent"):
            w.line(depth + 1, "Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2")
        if pexpr:
            # The fact controls have a "fact" property of their own: set it rather than hide it.
            declaration = "fact" if qml_type in FACT_CONTROLS else "property var fact"
            w.line(depth + 1, f"{declaration}: controller.getParameterFact(-1, {pexpr}, false)")
        w.line(depth + 1, f"readonly property bool _shown: {visible}")
        w.line(depth + 1, "visible: _shown")
        if "enableWhen" in control:
            w.line(depth + 1, f"enabled: {control['enableWhen']}")

    if kind is None:
        head("LabelledFactTextField")
        w.line(depth + 1, f"label: {w.tr(label)}")
    elif kind == "combobox" and "enumValues" in control:
        values = [entry["value"] for entry in control["enumValues"]]
        head("LabelledComboBox")
        w.line(depth + 1, f"label: {w.tr(label)}")
        w.line(depth + 1, f"readonly property var _values: {json.dumps(values)}")
        # Wider for an entry longer than the usual width: the current entry shows whole.
        w.line(depth + 1, "comboBoxPreferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 30, comboBox.implicitWidth)")
        w.line(depth + 1, "model: [" + ", ".join(w.tr(entry["label"]) for entry in control["enumValues"]) + "]")
        w.line(depth + 1, "currentIndex: fact ? Math.max(0, _values.indexOf(fact.rawValue)) : 0")
        w.line(depth + 1, "onActivated: (index) => { if (fact) fact.rawValue = _values[index] }")
    elif kind == "combobox":
        head("LabelledFactComboBox")
        w.line(depth + 1, f"label: {w.tr(label)}")
        w.line(depth + 1, "indexModel: false")
        # Wider for an entry longer than the usual width: the current entry shows whole.
        w.line(depth + 1, "comboBoxPreferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 30, comboBox.implicitWidth)")
    elif kind == "checkbox":
        head("FactCheckBoxSlider")
        w.line(depth + 1, f"text: {w.tr(label)}")
    elif kind == "bitmaskCheckbox":
        head("FactBitMaskCheckBoxSlider")
        w.line(depth + 1, f"text: {w.tr(label)}")
        w.line(depth + 1, f"bitMask: {control.get('bitMask', 0)}")
    elif kind == "bitmask" and label:
        # The caption names the group of check boxes; two bitmasks in one section stay apart.
        head("ColumnLayout")
        w.line(depth + 1, f"MOXLabel {{ text: {w.tr(label)} }}")
        w.line(depth + 1, "FactBitmask {")
        w.line(depth + 2, "Layout.fillWidth: true")
        w.line(depth + 2, f"fact: {row_id}.fact")
        if control.get("firstEntryIsAll"):
            w.line(depth + 2, "firstEntryIsAll: true")
        w.line(depth + 1, "}")
    elif kind == "bitmask":
        # The bits flow under the row's label.
        head("ColumnLayout")
        if label:
            w.line(depth + 1, f"MOXLabel {{ text: {w.tr(label)} }}")
        w.line(depth + 1, "FactBitmask {")
        w.line(depth + 2, "Layout.fillWidth: true")
        w.line(depth + 2, f"fact: {row_id}.fact")
        if control.get("firstEntryIsAll"):
            w.line(depth + 2, "firstEntryIsAll: true")
        w.line(depth + 1, "}")
    elif kind == "toggleCheckbox":
        toggle = control.get("toggleCheckbox", {})
        head("MOXCheckBoxSlider")
        w.line(depth + 1, f"text: {w.tr(label)}")
        checked = toggle.get("checked", "false")
        state = ('fact !== null && (' + checked + ')') if pexpr else '(' + checked + ')'
        w.line(depth + 1, f"checked: {state}")
        guard = "fact !== null" if pexpr else "true"
        w.line(depth + 1, "onClicked: {")
        w.line(depth + 2, f"if ({guard}) {{")
        w.line(depth + 3, f"if (checked) {{ {toggle.get('onChecked', '')} }} else {{ {toggle.get('onUnchecked', '')} }}")
        w.line(depth + 2, "}")
        w.line(depth + 2, f"checked = Qt.binding(function() {{ return {state} }})")
        w.line(depth + 1, "}")
    elif kind == "radiogroup":
        head("ColumnLayout")
        w.line(depth + 1, f"MOXLabel {{ text: {w.tr(label)} }}")
        for option in control.get("options", []):
            target = "fact.rawValue" if control.get("raw") else "fact.value"
            w.line(depth + 1, "MOXRadioButton {")
            w.line(depth + 2, f"readonly property var fact: {row_id}.fact")
            w.line(depth + 2, f"text: {w.tr(option.get('label', ''))}")
            state = f"fact !== null && ({option.get('checked', 'false')})"
            w.line(depth + 2, f"checked: {state}")
            w.line(depth + 2, "onClicked: {")
            w.line(depth + 3, f"if (fact !== null) {target} = ({option.get('value', '0')})")
            w.line(depth + 3, f"checked = Qt.binding(function() {{ return {state} }})")
            w.line(depth + 2, "}")
            w.line(depth + 1, "}")
    elif kind == "label":
        head("MOXLabel")
        w.line(depth + 1, f"text: {w.tr(label)}")
        w.line(depth + 1, "wrapMode: Text.WordWrap")
        if control.get("smallFont"):
            w.line(depth + 1, "font.pointSize: ScreenTools.smallFontPointSize")
        if control.get("warning"):
            w.line(depth + 1, "color: Aerivon.globalPalette.warningText")
    elif kind == "factslider":
        head("MOXGroupBox")
        w.line(depth + 1, f"heading: {w.tr(label)}")
        w.line(depth + 1, "Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 60")
        w.line(depth + 1, "ColumnLayout {")
        w.line(depth + 2, "width: parent.width")
        if control.get("description"):
            w.line(depth + 2, "MOXLabel {")
            w.line(depth + 3, "Layout.fillWidth: true")
            w.line(depth + 3, f"text: {w.tr(control['description'])}")
            w.line(depth + 3, "wrapMode: Text.WordWrap")
            w.line(depth + 2, "}")
        w.line(depth + 2, "FactSlider {")
        w.line(depth + 3, "Layout.fillWidth: true")
        w.line(depth + 3, f"fact: {row_id}.fact")
        for key, prop in (("sliderFrom", "from"), ("sliderTo", "to"), ("majorTickStepSize", "majorTickStepSize"),
                          ("decimalPlaces", "decimalPlaces")):
            if key in control:
                w.line(depth + 3, f"{prop}: {control[key]}")
        if "majorTickStepSize" not in control:
            # Without a step of its own the slider steps by the parameter's increment.
            w.line(depth + 3, "majorTickStepSize: fact && fact.increment > 0 ? fact.increment : 1")
        if "linkedParams" in control:
            # Only a change made on the slider moves the linked parameters: a value the vehicle
            # reports for the slider's own parameter is already matched by theirs.
            w.line(depth + 3, "onValueChanged: {")
            w.line(depth + 4, "if (!_factSliderCompleted || fact === null || value === fact.value) return")
            for name, expression in sorted(control["linkedParams"].items()):
                w.line(depth + 4, f"{{ const linked = controller.getParameterFact(-1, {js(name)}); if (linked) linked.rawValue = ({expression}) }}")
            w.line(depth + 3, "}")
        w.line(depth + 2, "}")
        w.line(depth + 1, "}")
    elif kind == "dialogButton":
        button = control.get("dialogButton", {})
        dialog_id = row_id + "Dialog"
        params = ", ".join(f"{js(name)}: ({expression})" for name, expression in sorted(button.get("dialogParams", {}).items()))
        head("RowLayout")
        w.line(depth + 1, f"MOXLabel {{ Layout.fillWidth: true; text: {w.tr(label)} }}")
        field = f"FactTextField {{ fact: {row_id}.fact }}"
        if button.get("buttonAfter"):
            w.line(depth + 1, field)
        w.line(depth + 1, "MOXButton {")
        w.line(depth + 2, f"text: {w.tr(button.get('text', ''))}")
        w.line(depth + 2, f"onClicked: {dialog_id}.createObject(setupPage, {{ {params} }}).open()")
        w.line(depth + 1, "}")
        if not button.get("buttonAfter"):
            w.line(depth + 1, field)
        w.line(depth + 1, f"Component {{ id: {dialog_id}; {button.get('dialogComponent', 'Item')} {{ }} }}")
    elif kind == "component":
        head(control.get("component", "Item"))
        w.line(depth + 1, "controller: controller")
    w.line(depth, "}")
    return row_id


def search_terms(section_list):
    terms = set()
    translatable = set()
    for section in section_list:
        title = section["title"]
        terms.update(word.lower() for word in title.split(" ") if word)
        translatable.add(title)
        for keyword in section.get("keywords", []):
            terms.add(keyword.lower())
            translatable.add(keyword)
        for control in section.get("controls", []):
            if control.get("label"):
                terms.add(control["label"].lower())
                translatable.add(control["label"])
            if control.get("param"):
                terms.add(control["param"].lower())
        heading = section.get("repeat", {}).get("disabledSection", {}).get("heading")
        if heading:
            terms.update(word.lower() for word in heading.split(" ") if word)
            translatable.add(heading)
    return sorted(terms), sorted(translatable)


def generate(doc, ctx):
    w = Writer(ctx)
    sections = [s for s in doc.get("sections", []) if s.get("title")]
    w.line(0, "// This file is auto-generated. Do not edit.")
    for module in ["QtQuick", "QtQuick.Controls", "QtQuick.Layouts", "Aerivon", "Aerivon.FactControls", "Aerivon.Controls"] + doc.get("imports", []):
        w.line(0, f"import {module}")
    w.line(0, "import MOX")
    w.line()
    w.line(0, "SetupPage {")
    w.line(1, "id: setupPage")
    w.line(1, "pageComponent: pageComponent")
    w.line()
    w.line(1, "Component {")
    w.line(2, "id: pageComponent")
    w.line()
    w.line(2, "Item {")
    w.line(3, "width: Math.max(setupPage.availableWidth, contentColumn.width)")
    w.line(3, "height: contentColumn.height")
    w.line()
    w.line(3, f"{doc.get('controllerType', 'FactPanelController')} {{ id: controller }}")
    w.line()
    w.line(3, "readonly property real _margins: ScreenTools.defaultFontPixelHeight")
    for name, value in doc.get("constants", {}).items():
        w.line(3, f"readonly property var {name}: {json.dumps(value)}")
    for name, value in doc.get("params", {}).items():
        if isinstance(value, dict):
            if value.get("existsOnly"):
                w.line(3, f"readonly property bool {name}: controller.parameterExists(-1, {js(value['name'])})")
            else:
                w.line(3, f"readonly property var {name}: controller.getParameterFact(-1, {js(value['name'])}, false)")
        else:
            w.line(3, f"readonly property var {name}: controller.getParameterFact(-1, {js(value)}, false)")
    for name, expression in doc.get("bindings", {}).items():
        w.line(3, f"readonly property var {name}: {expression}")

    battery_titles = []
    for section in sections:
        repeat = section.get("repeat")
        if repeat and repeat.get("indexing") == "apm_battery" and section["title"] not in battery_titles:
            battery_titles.append(section["title"])
    if battery_titles:
        w.line()
        w.line(3, "function _battPrefixForIndex(i) {")
        w.line(4, 'if (i === 0) return "BATT_"')
        w.line(4, 'if (i <= 8) return "BATT" + (i + 1) + "_"')
        w.line(4, 'return "BATT" + String.fromCharCode(65 + i - 9) + "_"')
        w.line(3, "}")
        w.line(3, "function _battLabelForIndex(i) {")
        w.line(4, "return i <= 8 ? String(i + 1) : String.fromCharCode(65 + i - 9)")
        w.line(3, "}")
        for section in sections:
            repeat = section.get("repeat")
            if not repeat or repeat.get("indexing") != "apm_battery":
                continue
            probe = repeat.get("probePostfix", "")
            w.line(3, f"readonly property int {count_property_name(section['title'])}: {{")
            w.line(4, "for (let i = 0; i < 16; ++i) {")
            w.line(5, f"if (!controller.parameterExists(-1, _battPrefixForIndex(i) + {js(probe)})) return i")
            w.line(4, "}")
            w.line(4, "return 16")
            w.line(3, "}")

    w.line()
    w.line(3, 'property string sectionIdFilter: ""')
    by_title = {}
    order = []
    for section in sections:
        if section["title"] not in by_title:
            order.append(section["title"])
        by_title.setdefault(section["title"], []).append(section)
    # When several sections share a title, the last of them decides the search terms.
    terms = {title: search_terms([by_title[title][-1]]) for title in order}
    w.line(3, "readonly property var _searchTerms: ({")
    for title in sorted(order):
        w.line(4, f"{js(title)}: {json.dumps(terms[title][0], ensure_ascii=False)},")
    w.line(3, "})")
    w.line(3, "readonly property var _translatableSearchTerms: ({")
    for title in sorted(order):
        w.line(4, f"{js(title)}: {json.dumps(terms[title][1], ensure_ascii=False)},")
    w.line(3, "})")
    w.line()
    w.line(3, "function sectionMatchesFilter(sectionId, searchKey) {")
    w.line(4, 'if (sectionIdFilter === "" || sectionIdFilter === sectionId) return true')
    w.line(4, "const key = searchKey ? searchKey : sectionId")
    w.line(4, "const filter = sectionIdFilter.toLowerCase()")
    w.line(4, "const plain = _searchTerms[key] || []")
    w.line(4, "for (let i = 0; i < plain.length; ++i) if (plain[i].indexOf(filter) !== -1) return true")
    w.line(4, "const translatable = _translatableSearchTerms[key] || []")
    w.line(4, f"for (let i = 0; i < translatable.length; ++i) if (qsTranslate({js(ctx)}, translatable[i]).toLowerCase().indexOf(filter) !== -1) return true")
    w.line(4, "return false")
    w.line(3, "}")
    # A plain section is reached through its id, so the sidebar leaves out a section whose rows
    # are all hidden; a repeated one (a delegate) answers by its condition alone.
    section_ids = {id(section): f"_configSection{index}" for index, section in enumerate(sections) if not section.get("repeat")}
    w.line(3, "function sectionVisible(sectionId) {")
    w.line(4, "switch (sectionId) {")
    for title in order:
        parts = []
        for section in by_title[title]:
            terms = []
            if id(section) in section_ids:
                terms.append(f"{section_ids[id(section)]}._anyRowShown")
            if section.get("showWhen"):
                terms.append(f"({section['showWhen']})")
            parts.append(" && ".join(terms) if terms else "true")
        if any(part != "true" for part in parts):
            w.line(4, f"case {js(title)}: return " + " || ".join(f"({part})" for part in parts))
    w.line(4, "default: return true")
    w.line(4, "}")
    w.line(3, "}")
    w.line()
    w.line(3, "readonly property real _maxLeftMargin: ScreenTools.defaultFontPixelWidth * 20")
    w.line()
    w.line(3, "ColumnLayout {")
    w.line(4, "id: contentColumn")
    w.line(4, "anchors.left: parent.left")
    w.line(4, "anchors.leftMargin: Math.max(0, Math.min((parent.width - width) / 2, _maxLeftMargin))")
    w.line(4, "spacing: _margins * 1.25")
    w.line(4, "width: Math.min(setupPage.availableWidth, ScreenTools.defaultFontPixelWidth * 80)")
    for section in sections:
        title = section["title"]
        repeat = section.get("repeat")
        w.line()
        if repeat and repeat.get("indexing") == "apm_battery":
            count = count_property_name(title)
            enable = repeat.get("enableParam", "")
            disabled_value = repeat.get("disabledParamValue", "")
            has_disabled = bool(enable and disabled_value)
            w.line(4, "MOXLayoutRepeater {")
            w.line(5, f"model: {count}")
            w.line(5, "ConfigSection {")
            w.line(6, "required property int index")
            w.line(6, "readonly property int _rawIndex: index")
            w.line(6, "readonly property string _prefix: _battPrefixForIndex(index)")
            w.line(6, "readonly property string _displayIndex: _battLabelForIndex(index)")
            w.line(6, f"readonly property string _sectionId: {count} > 1 ? {js(title)} + \" \" + _displayIndex : {js(title)}")
            w.line(6, "function _fullParamName(suffix) { return _prefix + suffix }")
            if has_disabled:
                w.line(6, f"readonly property var _enableFact: controller.getParameterFact(-1, _fullParamName({js(enable)}), false)")
                visible = f"sectionMatchesFilter(_sectionId, {js(title)}) && (_enableFact === null || _enableFact.rawValue !== {disabled_value})"
            else:
                visible = f"sectionMatchesFilter(_sectionId, {js(title)})"
            if section.get("showWhen"):
                visible += f" && ({section['showWhen']})"
            w.line(6, "Layout.fillWidth: true")
            w.line(6, f"heading: {w.tr(title)} + ({count} > 1 ? \" \" + _displayIndex : \"\")")
            write_section_controls(w, 6, section, True, visible)
            w.line(5, "}")
            w.line(4, "}")
            heading = repeat.get("disabledSection", {}).get("heading")
            if heading and has_disabled:
                enabled_value = repeat["disabledSection"].get("enabledParamValue", "1")
                w.line(4, "ConfigSection {")
                w.line(5, "id: " + "_disabled" + "".join(ch for ch in title.title() if ch.isalnum()))
                w.line(5, "Layout.fillWidth: true")
                w.line(5, f"heading: {w.tr(heading)}")
                w.line(5, "function _anyDisabled() {")
                w.line(6, f"for (let i = 0; i < {count}; ++i) {{ const f = controller.getParameterFact(-1, _battPrefixForIndex(i) + {js(enable)}, false); if (f && f.rawValue === {disabled_value}) return true }}")
                w.line(6, "return false")
                w.line(5, "}")
                w.line(5, f"visible: sectionMatchesFilter({js(heading)}) && _anyDisabled()")
                w.line(5, "ColumnLayout {")
                w.line(6, "Layout.fillWidth: true")
                w.line(6, "MOXLayoutRepeater {")
                w.line(7, f"model: {count}")
                w.line(7, "FactCheckBoxSlider {")
                w.line(8, "required property int index")
                w.line(8, "Layout.fillWidth: true")
                w.line(8, f"fact: controller.getParameterFact(-1, _battPrefixForIndex(index) + {js(enable)}, false)")
                w.line(8, f"visible: fact !== null && fact.rawValue === {disabled_value}")
                w.line(8, f"text: {w.tr(title)} + ({count} > 1 ? \" \" + _battLabelForIndex(index) : \"\")")
                w.line(8, f"checkedValue: {enabled_value}")
                w.line(8, f"uncheckedValue: {disabled_value}")
                w.line(7, "}")
                w.line(6, "}")
                w.line(5, "}")
                w.line(4, "}")
        else:
            w.line(4, "ConfigSection {")
            w.line(5, f"id: {section_ids[id(section)]}")
            w.line(5, "Layout.fillWidth: true")
            visible = f"sectionMatchesFilter({js(title)})"
            if section.get("showWhen"):
                visible += f" && ({section['showWhen']})"
            w.line(5, f"heading: {w.tr(title)}")
            write_section_controls(w, 5, section, False, visible)
            w.line(4, "}")
    w.line(3, "}")
    w.line(2, "}")
    w.line(1, "}")
    w.line(0, "}")
    return "\n".join(w.lines) + "\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, output = argv[1], argv[2]
    try:
        with open(source, encoding="utf-8") as handle:
            doc = json.load(handle)
    except (OSError, ValueError) as error:
        sys.stderr.write(f"{source}: cannot read page definition: {error}\n")
        return 1
    try:
        validate(doc, source)
    except DefinitionError as error:
        sys.stderr.write(f"{source}: {error}\n")
        return 1
    text = generate(doc, os.path.basename(source))
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(text)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
