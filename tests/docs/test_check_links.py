#!/usr/bin/env python3
"""The link check on small page trees: what it must accept and what it must
report."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_links.py")

PAGE = """# Finding Java

## Where it looks

## Where it looks

## The `JRE Path` key, and %NAME% (paths)

Code is not checked: `[x](missing.md)` and

```
[y](missing.md)
```
"""


def run_check(files, readme):
    """Writes README.md and docs/ pages into a new root and runs the check
    on it: (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        os.makedirs(os.path.join(root, "benchmarks"))
        with open(os.path.join(root, "benchmarks", "RESULTS.txt"), "w") as f:
            f.write("figures\n")
        with open(os.path.join(root, "README.md"), "w") as f:
            f.write(readme)
        for name, text in files.items():
            with open(os.path.join(root, "docs", name), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout


class LinkCheckTest(unittest.TestCase):
    def test_accepted(self):
        good = [
            "[page](docs/java.md)",
            "[heading](docs/java.md#where-it-looks)",
            "[repeated heading](docs/java.md#where-it-looks-1)",
            "[heading with code](docs/java.md#the-jre-path-key-and-name-paths)",
            "[folder](benchmarks/)",
            "[file](benchmarks/RESULTS.txt)",
            "[web](https://example.com/nowhere.md)",
            "[titled](docs/java.md \"Finding Java\")",
        ]
        for link in good:
            with self.subTest(link=link):
                code, out = run_check({"java.md": PAGE}, "# R\n\n" + link + " [p](docs/java.md)\n")
                self.assertEqual(code, 0, out)

    def test_reported(self):
        bad = [
            ("[gone](docs/gone.md)", "no such file"),
            ("[gone](docs/java.md#nowhere)", "no such heading"),
            ("[third](docs/java.md#where-it-looks-2)", "no such heading"),
            ("[self](#nowhere)", "no such heading"),
            ("[text](benchmarks/RESULTS.txt#figures)", "no Markdown page"),
        ]
        for link, reason in bad:
            with self.subTest(link=link):
                code, out = run_check({"java.md": PAGE}, "# R\n\n" + link + " [p](docs/java.md)\n")
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)

    def test_page_links_are_relative_to_the_page(self):
        pages = {"java.md": PAGE, "cache.md": "# C\n\n[back](../README.md) [java](java.md#where-it-looks)\n"}
        code, out = run_check(pages, "# R\n\n[j](docs/java.md) [c](docs/cache.md)\n")
        self.assertEqual(code, 0, out)
        pages["cache.md"] = "# C\n\n[java](docs/java.md)\n"
        code, out = run_check(pages, "# R\n\n[j](docs/java.md) [c](docs/cache.md)\n")
        self.assertEqual(code, 1, out)
        self.assertIn("cache.md", out)

    def test_a_page_the_readme_does_not_link_is_reported(self):
        code, out = run_check({"java.md": PAGE, "lost.md": "# Lost\n"}, "# R\n\n[j](docs/java.md)\n")
        self.assertEqual(code, 1, out)
        self.assertIn("lost.md: not linked from", out)


if __name__ == "__main__":
    unittest.main()
