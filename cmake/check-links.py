#!/usr/bin/env python3
"""Checks that every relative link of a Markdown file, pictures included, names a file or folder
that exists inside a given folder, so that the file reads the same wherever that folder is
unpacked. Links are Markdown's inline ones, [text](target) and ![alt](target), its reference
definitions, [label]: target, and HTML's src="target" and href="target"; text in code is left
out, as Markdown reads code: a fenced block, or a code span from a run of backticks to the next
run of the same length in the same paragraph (a backtick without one is a backtick, and hides
nothing). A footnote's text ([^label]: text) is no link, though it may hold links. A web
address (scheme:) or a heading of the same file (#...) is not a file; a link from the root (/...)
cannot resolve inside the folder. Prints each link that does not resolve and exits with 1 if there
is one. Run by unpack-package.cmake on the release archive's README.

    check-links.py FOLDER FILE
"""
import os
import re
import sys
import urllib.parse

FENCED_CODE = re.compile(r"^ {0,3}(```|~~~).*?^ {0,3}\1", re.M | re.S)
BACKTICKS = re.compile(r"`+")
PARAGRAPH_END = re.compile(r"\n[ \t]*\n")
LINKS = [
    re.compile(r"\]\(\s*<([^>]*)>"),  # [text](<target with spaces>)
    re.compile(r"\]\(\s*([^<\s)][^\s)]*)"),  # [text](target "title")
    re.compile(r"^ {0,3}\[(?!\^)[^\]]+\]:\s*<?([^\s>]+)", re.M),  # [label]: target, no [^note]:
    re.compile(r"""\b(?:src|href)\s*=\s*["']([^"']*)["']""", re.I),  # <img src="target">
]


def blank(code):
    """The code's lines without their text, so that what follows keeps its line numbers."""
    return "\n" * code.count("\n")


def without_code_spans(text):
    """The text with each code span blanked: from a run of backticks to the next run of the same
    length before the paragraph ends. An escaped backtick opens none."""
    kept = []
    done = 0
    at = 0
    while True:
        opening = BACKTICKS.search(text, at)
        if not opening:
            break
        start = opening.start()
        if start > 0 and text[start - 1] == "\\":
            start += 1  # \` is a backtick; any backticks after it may still open a span
            if start == opening.end():
                at = start
                continue
        ticks = opening.end() - start
        end = PARAGRAPH_END.search(text, opening.end())
        limit = end.start() if end else len(text)
        closing = next((run for run in BACKTICKS.finditer(text, opening.end(), limit)
                        if len(run.group(0)) == ticks), None)
        if not closing:
            at = opening.end()  # literal backticks
            continue
        kept.append(text[done:start])
        kept.append(blank(text[start:closing.end()]))
        done = at = closing.end()
    kept.append(text[done:])
    return "".join(kept)


def links(text):
    """(line, target) of every link, in the order of the text."""
    text = without_code_spans(FENCED_CODE.sub(lambda m: blank(m.group(0)), text))
    found = sorted((m.start(), m.group(1)) for pattern in LINKS for m in pattern.finditer(text))
    return [(text.count("\n", 0, start) + 1, target) for start, target in found]


def problem(folder, file, target):
    if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", target) or target.startswith("#"):
        return None
    path = urllib.parse.unquote(target.split("#")[0].split("?")[0])
    if path.startswith("/"):
        return "is not relative"
    resolved = os.path.normpath(os.path.join(os.path.dirname(file), path))
    if os.path.commonpath([folder, resolved]) != folder:
        return "leads out of " + folder
    if not os.path.exists(resolved):
        return "is missing"
    return None


def main():
    folder, file = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(file, encoding="utf-8") as f:
        text = f.read()
    broken = 0
    for line, target in links(text):
        why = problem(folder, file, target)
        if why:
            print(f"{file}:{line}: links to {target}, which {why}")
            broken += 1
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
