#!/usr/bin/env python3
"""Checks that every relative link of a Markdown file, pictures included, names a file or folder
that exists inside a given folder, so that the file reads the same wherever that folder is
unpacked. Links are Markdown's inline ones, [text](target) and ![alt](target), its reference
definitions, [label]: target, and HTML's src="target" and href="target"; text in code is left
out. A web address (scheme:) or a heading of the same file (#...) is not a file; a link from the
root (/...) cannot resolve inside the folder. Prints each link that does not resolve and exits
with 1 if there is one. Run by unpack-package.cmake on the release archive's README.

    check-links.py FOLDER FILE
"""
import os
import re
import sys
import urllib.parse

FENCED_CODE = re.compile(r"^ {0,3}(```|~~~).*?^ {0,3}\1", re.M | re.S)
CODE_SPAN = re.compile(r"(`+).+?\1", re.S)
LINKS = [
    re.compile(r"\]\(\s*<([^>]*)>"),  # [text](<target with spaces>)
    re.compile(r"\]\(\s*([^<\s)][^\s)]*)"),  # [text](target "title")
    re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)", re.M),  # [label]: target
    re.compile(r"""\b(?:src|href)\s*=\s*["']([^"']*)["']""", re.I),  # <img src="target">
]


def links(text):
    """(line, target) of every link, in the order of the text."""
    def blank(match):  # keeps the lines where they were
        return "\n" * match.group(0).count("\n")

    text = CODE_SPAN.sub(blank, FENCED_CODE.sub(blank, text))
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
