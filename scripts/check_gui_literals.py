#!/usr/bin/env python3
"""Finds English words written into the window's code instead of the catalogue.

Every text the window shows comes from the catalogue (src/core/i18n/catalogue.cpp)
in both languages. This check reads the C++ files under the given folder
(src/gui by default) and reports each string literal that reads as English words
and is not one of the kinds of text that never reach the screen: style sheets,
object and property names, keys, file names, environment variables, log lines,
exception texts, font families, comparisons with stored values and the names a
screen reader hears. A literal that must stay as written (a vendor or product
name, a language's own name) carries the marker comment "// as written: <why>"
on its line, in its statement or on the line above the statement.

Exit status: 0 when nothing is found, 1 with one line per finding otherwise.
"""

import pathlib
import re
import sys

MARKER = "// as written:"

# A C++ string literal (no raw strings in these files), with its prefix if any.
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')

# Words of two letters or more; a text needs one to read as English.
WORD = re.compile(r"[A-Za-z]{2,}")

# Texts that are names or code, never sentences.
IDENTIFIER = re.compile(r"^[a-z0-9_.\-/:*?;, ]*$")  # keys, fields, paths, globs
CONSTANT = re.compile(r"^[A-Z0-9_]+$")  # environment variables
PROPERTY = re.compile(r"^[a-z]+(?:[A-Z][a-z0-9]*)+$")  # a dynamic property's name, such as dqAccessibleRole
KEY = re.compile(r"^[a-z_0-9]+\.[a-z_0-9]+$")  # a catalogue key
COLOUR = re.compile(r"^#[0-9a-fA-F]{3,8}$")
SIGNATURE = re.compile(r"^\w+\([\w:, <>*&]*\)$")  # a method looked up by name
STYLE = re.compile(
    r"(#self|^\s*[A-Za-z\-]+\s*:\s*[^;]*;|\{\{?\s*$|[a-z\-]+:\s*%\d|px\b|"
    r"^Q[A-Z][A-Za-z]+(::[a-z\-]+)?[ ,{\[:]|\bQ[A-Z][A-Za-z]+:(focus|hover|pressed|checked|disabled)\b|"
    r"background|border|padding|color:)"
)
# Calls whose first argument the window shows: there even a lower-case word is a text.
SHOWN_CALL = re.compile(
    r"(QMessageBox::\w+\s*\(\s*\w+\s*,\s*|\b(setText|setWindowTitle|setPlaceholderText|setToolTip|"
    r"set_status|addItems?|insertItem|make_label|make_button|plain_label|result_label|caption|"
    r"setTabText|addTab|toast->show|QLabel|QPushButton|QCheckBox|QRadioButton|QAction)\s*\(\s*)"
    r"(QStringLiteral|QLatin1String|QString::fromLatin1|qs|tr)?\s*\(?\s*$"
)
PLACEHOLDERS = re.compile(r"\{[a-z_]*\}|%\d")

# What comes before a literal in its statement and shows it never reaches the screen.
SAFE_CONTEXT = re.compile(
    r"(logger\(\)\s*\.\s*\w+\s*\(|\bthrow\b|setObjectName\s*\(|setProperty\s*\(|"
    r"property\s*\(|findChild(ren)?\s*<[^>]*>\s*\(|setFamil(y|ies)\s*\(|QFont\s*(\w+\s*)?[({]|FONT_\w*FAMILY\s*=|"
    r"QStyleFactory::create\s*\(|qputenv\s*\(|qgetenv\s*\(|qEnvironmentVariable\w*\s*\(|"
    r"getenv\s*\(|setApplicationName\s*\(|setDesktopFileName\s*\(|setOrganizationName\s*\(|"
    r"std::fp(uts|rintf)\s*\(|std::printf\s*\(|fmt::print\s*\(|SIGNAL\s*\(|SLOT\s*\(|"
    r"QMetaObject::invokeMethod\s*\(|"
    r"style_only\s*\(|setStyleSheet\s*\(|[=!]=\s*(QLatin1String|QStringLiteral|qs)?\s*\(?\s*$|"
    r"\.(value|contains|find|text|integer|real|setValue|remove)\s*\(\s*$|"
    r"\b(field|manifest_text|environment|save_setting|write_file|save_key|key_entry)\s*\(\s*(\w+\s*,\s*)?$|"
    r"\bfmt::arg\s*\(|\bstatus\s*\(\s*\w+\s*,\s*$)"
)


def strip_comments(source: str) -> str:
    """Blanks out comments (keeping line breaks and string literals)."""
    out = []
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if c == '"':
            j = i + 1
            while j < n and source[j] != '"':
                j += 2 if source[j] == "\\" else 1
            out.append(source[i : j + 1])
            i = j + 1
        elif c == "'" and i + 2 < n:
            j = source.find("'", i + 1 + (source[i + 1] == "\\"))
            if j == -1 or j - i > 4:
                out.append(c)
                i += 1
            else:
                out.append(source[i : j + 1])
                i = j + 1
        elif source.startswith("//", i):
            j = source.find("\n", i)
            j = n if j == -1 else j
            out.append(" " * (j - i))
            i = j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            j = n if j == -1 else j + 2
            out.append(re.sub(r"[^\n]", " ", source[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def reads_as_english(text: str, before: str) -> bool:
    bare = PLACEHOLDERS.sub("", text).strip()
    if SHOWN_CALL.search(before) and len(re.findall(r"[A-Za-z]", bare)) >= 2 and not COLOUR.match(bare) and not KEY.match(bare):
        return True
    if not WORD.search(bare):
        return False
    if IDENTIFIER.match(bare) or CONSTANT.match(bare) or PROPERTY.match(bare) or COLOUR.match(bare) or SIGNATURE.match(bare):
        return False
    if STYLE.search(text):
        return False
    if re.fullmatch(r"[\w.\-]+\.(png|svg|ico|json|csv|txt|pdf|qm|ini|db|env|zip|sh|ps1)", bare):
        return False
    return True


def statement_start(code: str, at: int) -> int:
    """Where the statement that holds position `at` begins."""
    return max(code.rfind(";", 0, at), code.rfind("{\n", 0, at), code.rfind("}\n", 0, at)) + 1


def check_file(path: pathlib.Path) -> list[str]:
    source = path.read_text(encoding="utf-8")
    code = strip_comments(source)
    lines = source.split("\n")
    findings = []
    for match in LITERAL.finditer(code):
        line_no = code.count("\n", 0, match.start()) + 1
        line = lines[line_no - 1]
        if line.lstrip().startswith("#"):
            continue
        text = match.group(1)
        start = statement_start(code, match.start())
        before = code[start : match.start()]
        if not reads_as_english(text, before):
            continue
        # The marker on the literal's line, or in the statement or just above it.
        first_line = source.count("\n", 0, start)
        if MARKER in line or MARKER in "\n".join(lines[max(first_line - 2, 0) : line_no]):
            continue
        if SAFE_CONTEXT.search(before) and not SHOWN_CALL.search(before):
            continue
        findings.append(f"{path}:{line_no}: English text outside the catalogue: \"{text}\"")
    return findings


def main(argv: list[str]) -> int:
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src" / "gui"
    if not root.is_dir():
        print(f"not a folder: {root}", file=sys.stderr)
        return 2
    findings = []
    for path in sorted(root.rglob("*")):
        if path.suffix in (".cpp", ".hpp", ".h") and path.is_file():
            findings += check_file(path)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} English text(s) in {root}: give each a catalogue key, "
              f"or mark a name that stays as written with '{MARKER} <why>'", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
