#!/usr/bin/env python3
"""Lists the translatable texts of the vendor layer (Custom/) and checks them against its catalogue.

Texts are taken, each with the translation context it is looked up under at run time, from:
  * Custom/src/**/*.cpp: tr("...") (context: the class whose method holds the call),
    QCoreApplication::translate("Context", "..."), QT_TRANSLATE_NOOP("Context", "...") and the
    file-local helpers of the form `QString f(const char *t) { return QCoreApplication::translate("Context", t); }`
    called with a literal;
  * Custom/qml/**/*.qml: qsTr("...") (context: the file's base name) and qsTranslate("Context", "...");
  * qml/Aerivon/AppSettings/DroviSettings.qml, the vendor settings page: its qsTr() texts and
    the sectionName texts, looked up under the page's translationContext;
  * Custom/res/json/*.json of file type FactMetaData: label, shortDesc, longDesc and enumStrings
    (context: the file name; enumStrings is looked up as one text).
Adjacent C++ literals and `+`-joined QML literals are joined, escapes are decoded. Calls it cannot
read (a non-literal text, a disambiguation, a plural) are listed under "unparsed".

Usage: tools/vendor-texts.py [--list] [--json]
  default  prints the (context, english) pairs the catalogue lacks, the catalogue entries that
           match no text of the code, and the unparsed calls;
  --list   prints every text found, tab-separated: context, english, file:line;
  --json   prints the missing pairs as a JSON array of {"context", "english"}.
Exit status: 0 when nothing is missing, 1 otherwise.
"""
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
CUSTOM = os.path.join(ROOT, "Custom")
CATALOGUE = os.path.join(CUSTOM, "res", "json", "Drovi.Texts.json")
SETTINGS_PAGE = os.path.join(ROOT, "qml", "Aerivon", "AppSettings", "DroviSettings.qml")
FACT_KEYS = ("label", "shortDesc", "longDesc", "enumStrings")


class Source:
    """One file's text with position-to-line lookup."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as handle:
            self.text = handle.read()
        self.rel = os.path.relpath(path, ROOT)

    def where(self, pos):
        return "%s:%d" % (self.rel, self.text.count("\n", 0, pos) + 1)


def skip_blank(text, pos):
    """Skips white space and comments."""
    while pos < len(text):
        if text[pos].isspace():
            pos += 1
        elif text.startswith("//", pos):
            end = text.find("\n", pos)
            pos = len(text) if end < 0 else end + 1
        elif text.startswith("/*", pos):
            end = text.find("*/", pos + 2)
            pos = len(text) if end < 0 else end + 2
        else:
            break
    return pos


SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "?": "?",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def read_quoted(text, pos, quote):
    """Reads a quoted literal starting at text[pos] == quote; returns (value, end) or None."""
    out = []
    i = pos + 1
    while i < len(text):
        c = text[i]
        if c == quote:
            return "".join(out), i + 1
        if c == "\n":
            return None
        if c == "\\":
            n = text[i + 1] if i + 1 < len(text) else ""
            if n == "u" and re.match(r"[0-9a-fA-F]{4}", text[i + 2:i + 6]):
                out.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
                continue
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,2}", text[i + 2:])
                if m:
                    out.append(chr(int(m.group(0), 16)))
                    i += 2 + len(m.group(0))
                    continue
            if n == "\n":  # line continuation
                i += 2
                continue
            if n in SIMPLE_ESCAPES:
                out.append(SIMPLE_ESCAPES[n])
                i += 2
                continue
            return None
        out.append(c)
        i += 1
    return None


def read_cpp_literals(text, pos):
    """Reads adjacent C++ string literals ("a" "b", u8"..."); returns (value, end) or None."""
    parts = []
    while True:
        p = skip_blank(text, pos)
        m = re.match(r'(?:u8|u|U|L)?"', text[p:p + 3])
        if not m:
            break
        got = read_quoted(text, p + len(m.group(0)) - 1, '"')
        if got is None:
            return None
        parts.append(got[0])
        pos = got[1]
    if not parts:
        return None
    # The UTF-8 bytes of the source are the bytes the code passes.
    return "".join(parts), pos


def read_js_literals(text, pos):
    """Reads QML/JavaScript literals joined with '+' ("a" + 'b'); returns (value, end) or None."""
    parts = []
    while True:
        p = skip_blank(text, pos)
        if p >= len(text) or text[p] not in "\"'":
            if parts:
                break
            return None
        got = read_quoted(text, p, text[p])
        if got is None:
            return None
        parts.append(got[0])
        pos = got[1]
        q = skip_blank(text, pos)
        if q < len(text) and text[q] == "+":
            r = skip_blank(text, q + 1)
            if r < len(text) and text[r] in "\"'":
                pos = q + 1
                continue
            return None  # a literal joined to an expression
        break
    return "".join(parts), pos


def call_args_end(text, pos):
    """Returns the next significant character after pos."""
    p = skip_blank(text, pos)
    return text[p] if p < len(text) else ""


def snippet(text, pos):
    return " ".join(text[pos:pos + 70].split())


class Extractor:
    def __init__(self):
        self.texts = {}  # (context, english) -> [places]
        self.unparsed = []  # (place, reason, snippet)

    def add(self, context, english, place):
        self.texts.setdefault((context, english), []).append(place)

    def refuse(self, place, reason, text):
        self.unparsed.append((place, reason, text))

    # ---- C++ --------------------------------------------------------------------------------

    METHOD = re.compile(r"^[A-Za-z_][\w:<>,\s\*&]*?\b([A-Z]\w*)::~?\w+\s*\(", re.M)

    def qobject_classes(self, cpp):
        """Q_OBJECT classes declared in the file's header and in the file itself."""
        names = []
        for path in (os.path.splitext(cpp.path)[0] + ".h", cpp.path):
            if not os.path.exists(path):
                continue
            with open(path, encoding="utf-8") as handle:
                body = re.sub(r"//[^\n]*|/\*.*?\*/", "", handle.read(), flags=re.S)
            for m in re.finditer(r"^\s*class\s+(?:\w+\s+)?(\w+)\b[^;{]*\{", body, re.M):
                nxt = body.find("class ", m.end())
                chunk = body[m.end():nxt if nxt > 0 else len(body)]
                if "Q_OBJECT" in chunk or "Q_GADGET" in chunk or "Q_DECLARE_TR_FUNCTIONS" in chunk:
                    names.append(m.group(1))
        return names

    def enclosing_class(self, src, pos, qclasses):
        context = None
        for m in self.METHOD.finditer(src.text, 0, pos):
            context = m.group(1)
        if context is None or context not in qclasses:
            if len(qclasses) == 1:
                if context is not None:
                    self.refuse(src.where(pos), "tr() in %s, which is no Q_OBJECT class; %s assumed" % (context, qclasses[0]), "")
                return qclasses[0]
            return None
        return context

    def scan_cpp(self, src):
        text = src.text
        qclasses = self.qobject_classes(src)
        helpers = {}
        helper_params = set()
        for m in re.finditer(r"\bQString\s+(\w+)\s*\(\s*const\s+char\s*\*\s*(\w+)\s*\)\s*\{\s*return\s+"
                             r"QCoreApplication::translate\(\s*\"([^\"]+)\"\s*,\s*(\w+)\s*\)\s*;\s*\}", text):
            if m.group(2) == m.group(4):
                helpers[m.group(1)] = m.group(3)
                helper_params.add((m.start(), m.end()))

        def inside_helper(pos):
            return any(a <= pos < b for a, b in helper_params)

        # tr("...") (unless the file's own helper is called tr: its calls are read below)
        for m in re.finditer(r"(?<![\w.>:])tr\s*\(", text):
            if "tr" in helpers or self.in_comment_or_string(text, m.start()):
                continue
            place = src.where(m.start())
            got = read_cpp_literals(text, m.end())
            if got is None:
                self.refuse(place, "tr() of a non-literal", snippet(text, m.start()))
                continue
            if call_args_end(text, got[1]) != ")":
                self.refuse(place, "tr() with a disambiguation or count", snippet(text, m.start()))
                continue
            context = self.enclosing_class(src, m.start(), qclasses)
            if context is None:
                self.refuse(place, "tr() outside a known Q_OBJECT class", snippet(text, m.start()))
                continue
            self.add(context, got[0], place)

        # QCoreApplication::translate("Context", "...") and QT_TRANSLATE_NOOP("Context", "...")
        for m in re.finditer(r"\b(?:QCoreApplication::translate|QT_TRANSLATE_NOOP3?)\s*\(", text):
            if inside_helper(m.start()) or self.in_comment_or_string(text, m.start()):
                continue
            place = src.where(m.start())
            ctx = read_cpp_literals(text, m.end())
            if ctx is None or call_args_end(text, ctx[1]) != ",":
                self.refuse(place, "translate() with a non-literal context", snippet(text, m.start()))
                continue
            p = skip_blank(text, ctx[1]) + 1
            got = read_cpp_literals(text, p)
            if got is None:
                self.refuse(place, "translate() of a non-literal", snippet(text, m.start()))
                continue
            if call_args_end(text, got[1]) != ")":
                self.refuse(place, "translate() with a disambiguation or count", snippet(text, m.start()))
                continue
            self.add(ctx[0], got[0], place)

        # helper("...")
        for name, context in helpers.items():
            for m in re.finditer(r"(?<![\w.>])" + re.escape(name) + r"\s*\(", text):
                if inside_helper(m.start()) or self.in_comment_or_string(text, m.start()):
                    continue
                before = text[max(0, m.start() - 40):m.start()]
                if re.search(r"(?:QString|char\s*\*|const\s+char\s*\*|\bauto)\s*$", before):
                    continue  # a declaration, not a call
                if text.startswith("QT_TRANSLATE_NOOP", skip_blank(text, m.end())):
                    continue  # read with its own context above
                place = src.where(m.start())
                got = read_cpp_literals(text, m.end())
                if got is None:
                    self.refuse(place, "%s() (context %s) of a non-literal" % (name, context), snippet(text, m.start()))
                    continue
                if call_args_end(text, got[1]) != ")":
                    self.refuse(place, "%s() with more arguments" % name, snippet(text, m.start()))
                    continue
                self.add(context, got[0], place)

    @staticmethod
    def in_comment_or_string(text, pos):
        line_start = text.rfind("\n", 0, pos) + 1
        line = text[line_start:pos]
        if "//" in line.replace("://", ""):
            return True
        return line.count('"') % 2 == 1

    # ---- QML --------------------------------------------------------------------------------

    def scan_qml(self, src):
        text = src.text
        base = os.path.splitext(os.path.basename(src.path))[0]
        for m in re.finditer(r"(?<![\w.])(qsTr|qsTranslate|QT_TR_NOOP|QT_TRANSLATE_NOOP|qsTrId)\s*\(", text):
            if self.in_comment_or_string(text, m.start()):
                continue
            place = src.where(m.start())
            kind = m.group(1)
            if kind == "qsTrId":
                self.refuse(place, "qsTrId() is not looked up by context", snippet(text, m.start()))
                continue
            pos = m.end()
            context = base
            if kind in ("qsTranslate", "QT_TRANSLATE_NOOP"):
                ctx = read_js_literals(text, pos)
                if ctx is None or call_args_end(text, ctx[1]) != ",":
                    self.refuse(place, "%s() with a non-literal context" % kind, snippet(text, m.start()))
                    continue
                context = ctx[0]
                pos = skip_blank(text, ctx[1]) + 1
            got = read_js_literals(text, pos)
            if got is None:
                self.refuse(place, "%s() of a non-literal" % kind, snippet(text, m.start()))
                continue
            if call_args_end(text, got[1]) != ")":
                self.refuse(place, "%s() with a disambiguation or count" % kind, snippet(text, m.start()))
                continue
            self.add(context, got[0], place)

    # ---- settings metadata ------------------------------------------------------------------

    def scan_metadata(self, path):
        with open(path, encoding="utf-8") as handle:
            try:
                root = json.load(handle)
            except ValueError as error:
                self.refuse(os.path.relpath(path, ROOT), "does not parse: %s" % error, "")
                return
        if not isinstance(root, dict) or root.get("fileType") != "FactMetaData":
            return
        context = os.path.basename(path)
        keys = root.get("translateKeys")
        keys = keys.split(",") if isinstance(keys, str) else FACT_KEYS
        place = os.path.relpath(path, ROOT)

        def walk(value):
            if isinstance(value, dict):
                for key, item in value.items():
                    if isinstance(item, str) and key in keys and item:
                        if item.startswith("#loc.disambiguation#"):
                            self.refuse(place, "text with a disambiguation", item)
                        else:
                            self.add(context, item, "%s [%s]" % (place, key))
                    else:
                        walk(item)
            elif isinstance(value, list):
                for item in value:
                    walk(item)

        walk(root)

    def scan_settings_page(self, src):
        """The vendor settings page (outside Custom/): qsTr() texts and its section names, which
        are looked up under the page's translationContext."""
        self.scan_qml(src)
        m = re.search(r"^\s*translationContext:\s*\"([^\"]+)\"", src.text, re.M)
        if not m:
            self.refuse(src.rel, "settings page without a translationContext", "")
            return
        for n in re.finditer(r"^\s*sectionName:\s*", src.text, re.M):
            got = read_js_literals(src.text, n.end())
            if got is None:
                self.refuse(src.where(n.start()), "sectionName of a non-literal", snippet(src.text, n.start()))
            else:
                self.add(m.group(1), got[0], src.where(n.start()))

    def run(self):
        for path in sorted(glob.glob(os.path.join(CUSTOM, "src", "**", "*.cpp"), recursive=True)):
            self.scan_cpp(Source(path))
        for path in sorted(glob.glob(os.path.join(CUSTOM, "qml", "**", "*.qml"), recursive=True)):
            self.scan_qml(Source(path))
        for path in sorted(glob.glob(os.path.join(CUSTOM, "res", "**", "*.json"), recursive=True)):
            if os.path.abspath(path) != CATALOGUE:
                self.scan_metadata(path)
        if os.path.exists(SETTINGS_PAGE):
            self.scan_settings_page(Source(SETTINGS_PAGE))
        return self


def main(argv):
    found = Extractor().run()
    if "--list" in argv:
        for (context, english), places in sorted(found.texts.items()):
            print("%s\t%s\t%s" % (context, json.dumps(english, ensure_ascii=False), places[0]))
        return 0
    with open(CATALOGUE, encoding="utf-8") as handle:
        catalogue = json.load(handle)
    held = {(e.get("context"), e.get("english")) for e in catalogue if isinstance(e, dict)}
    missing = sorted(pair for pair in found.texts if pair not in held)
    if "--json" in argv:
        print(json.dumps([{"context": c, "english": e} for c, e in missing], ensure_ascii=False, indent=2))
        return 1 if missing else 0
    unused = [(c, e) for c, e in ((e.get("context"), e.get("english")) for e in catalogue if isinstance(e, dict))
              if (c, e) not in found.texts]
    print("Texts in the code: %d, catalogue entries: %d" % (len(found.texts), len(catalogue)))
    print("\nMissing from the catalogue (%d):" % len(missing))
    for context, english in missing:
        print("  %s\t%s\t%s" % (context, json.dumps(english, ensure_ascii=False), found.texts[(context, english)][0]))
    print("\nCatalogue entries matching no text of the code (%d):" % len(unused))
    for context, english in unused:
        print("  %s\t%s" % (context, json.dumps(english, ensure_ascii=False)))
    print("\nUnparsed (%d):" % len(found.unparsed))
    for place, reason, text in found.unparsed:
        print("  %s: %s%s" % (place, reason, (": " + text) if text else ""))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
