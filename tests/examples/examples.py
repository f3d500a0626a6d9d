"""Runs the example sessions of the README or the manual page against a build.

Usage: examples.py [--no-python] BUILD WORK DOCUMENT...

A session is a block of lines (a ``` block in Markdown, a .nf/.fi block in
the manual page) that holds "$ command" lines, each followed by the output it
shows. The commands run in bash in WORK, where "build" names the build
folder and the build's talmo is first on PATH, standard error with standard
output; what they print must be what the block shows. WORK is emptied first. "$ cat FILE" shows a
file that the later commands read: when WORK has none, the shown lines become
it. A command that starts Python (the last word ends in "python3") with
">>>" lines after it is a Python session, run as a doctest by that command.
--no-python skips those, for a build without the module.
"""
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys

ROFF = [(r"\-", "-"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\&", ""), (r"\e", "\\")]


def blocks(document):
    """Each block of the document as (number of its first line, its lines)."""
    lines = document.read_text(encoding="utf-8").splitlines()
    manual = document.suffix not in (".md", ".markdown")
    opens, closes = (".nf", ".fi") if manual else ("```", "```")
    start = None
    for number, line in enumerate(lines, 1):
        if start is None and line.startswith(opens):
            start = number
        elif start is not None and line.startswith(closes):
            body = lines[start:number - 1]
            if manual:
                for escape, char in ROFF:
                    body = [text.replace(escape, char) for text in body]
            yield start + 1, body
            start = None


def sessions(document):
    """Each command of the document's sessions as (line, command, shown
    output), the output of a Python session being its ">>>" lines."""
    for first, body in blocks(document):
        command = None
        for number, line in enumerate(body, first):
            if line.startswith("$ "):
                if command:
                    yield command
                command = (number, line[2:], [])
            elif command:
                command[2].append(line)
        if command:
            yield command


PYTHON_RUNNER = """
import doctest, sys
text = sys.stdin.read()
test = doctest.DocTestParser().get_doctest(text, {}, sys.argv[1], sys.argv[1], int(sys.argv[2]))
runner = doctest.DocTestRunner()
runner.run(test)
sys.exit(1 if runner.failures else 0)
"""


def run(document, line, command, shown, work, env, python):
    """What is wrong with one command's output; None when nothing is."""
    where = f"{document.name}:{line}: $ {command}"
    if shown and shown[0].startswith(">>> ") and command.split()[-1].endswith("python3"):
        if not python:
            print(f"skipped (no Python module): {where}")
            return None
        result = subprocess.run(["bash", "-c", command + ' -c "$RUNNER" "$NAME" "$LINE"'],
                                cwd=work, capture_output=True, text=True,
                                input="\n".join(shown) + "\n",
                                env=dict(env, RUNNER=PYTHON_RUNNER, NAME=document.name, LINE=str(line)))
        if result.returncode != 0:
            return f"{where}\n{result.stdout}{result.stderr}"
        return None
    cat = re.fullmatch(r"cat (\S+)", command)
    if cat and not (work / cat.group(1)).exists():
        (work / cat.group(1)).write_text("".join(text + "\n" for text in shown), encoding="utf-8")
    result = subprocess.run(["bash", "-c", command], cwd=work, env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    printed = result.stdout.splitlines()
    if printed != shown:
        diff = difflib.unified_diff(shown, printed, "shown", "printed", lineterm="")
        return where + "\n" + "\n".join(diff) + "\n"
    return None


def main():
    arguments = sys.argv[1:]
    python = "--no-python" not in arguments
    arguments = [a for a in arguments if a != "--no-python"]
    build, work, documents = pathlib.Path(arguments[0]).resolve(), pathlib.Path(arguments[1]), arguments[2:]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    (work / "build").symlink_to(build)
    env = dict(os.environ, PATH=f"{build}:{os.environ['PATH']}", LC_ALL="C.UTF-8")
    failures = []
    ran = 0
    for document in map(pathlib.Path, documents):
        for line, command, shown in sessions(document):
            ran += 1
            failure = run(document, line, command, shown, work, env, python)
            if failure:
                failures.append(failure)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    if ran == 0:
        print("no example sessions found", file=sys.stderr)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
