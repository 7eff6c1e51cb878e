#!/usr/bin/env python3
"""The release archive's link check (cmake/check-links.py) against Markdown that reads code and
footnotes in ways a simple reading gets wrong: a lone backtick, spans of two backticks, a span
that would cross a paragraph, a footnote's text. Each case is a Markdown text in a folder that
holds present.md, and the links the check must report as missing, by line. Run by ctest
(check_links).

    check_links_test.py CHECK_LINKS_PY
"""
import importlib.util
import os
import sys
import tempfile
import unittest

CASES = [
    # (what, markdown, [(line, target) the check must report])
    ("a lone backtick hides no link",
     "Type ` then Enter.\n\nSee [gone](missing.md) and [here](present.md).\n",
     [(3, "missing.md")]),
    ("a backtick is closed by the next run of its length, even one meant to open a span",
     "A ` and [x](missing.md), then `code`.\n",
     []),
    ("a link inside a code span is code",
     "Write `[x](missing.md)` or ``a ` [y](missing.md)``.\n",
     []),
    ("runs of other lengths do not close a span",
     "``a` [gone](missing.md) ```\n",
     [(1, "missing.md")]),
    ("a span ends with its paragraph",
     "An open `span\n\n[gone](missing.md) and a ` later.\n",
     [(3, "missing.md")]),
    ("an escaped backtick opens no span",
     "A \\` here [gone](missing.md) and ` there.\n",
     [(1, "missing.md")]),
    ("a fenced block is code",
     "```\n[x](missing.md)\n```\n[gone](missing2.md)\n",
     [(4, "missing2.md")]),
    ("a footnote's text is no link target",
     "Said so.[^1]\n\n[^1]: Measured on Debian 12.\n[^2]: See [gone](missing.md).\n"
     "[ref]: missing-ref.md\n",
     [(4, "missing.md"), (5, "missing-ref.md")]),
    ("links that resolve are not reported",
     "[a](present.md) ![b](present.md) <img src=\"present.md\"> [c]: present.md\n",
     []),
]


def load(path):
    spec = importlib.util.spec_from_file_location("check_links", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class CheckLinks(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            open(os.path.join(folder, "present.md"), "w").close()
            file = os.path.join(folder, "README.md")
            for what, markdown, expected in CASES:
                with self.subTest(what):
                    reported = [(line, target) for line, target in check.links(markdown)
                                if check.problem(folder, file, target)]
                    self.assertEqual(reported, expected)


if __name__ == "__main__":
    check = load(sys.argv.pop(1))
    unittest.main()
