"""The talmo package: every call documented with examples that run, and a
stub that editors read in step with the calls."""
import ast
import doctest
import inspect
import os

import pytest

import talmo

SECTIONS = ["Parameters", "Returns", "Raises", "Notes", "Examples"]
# A call that warns says so in its place, after Raises, as numpydoc orders them.
WARNING_SECTIONS = SECTIONS[:3] + ["Warns"] + SECTIONS[3:]


@pytest.mark.parametrize("name", talmo.__all__)
def test_each_call_has_its_sections_and_its_examples_hold(name):
    call = getattr(talmo, name)
    doc = inspect.getdoc(call)
    headings = [line for line, under in zip(doc.splitlines(), doc.splitlines()[1:])
                if under and set(under) == {"-"} and len(under) == len(line)]
    assert headings in (SECTIONS, WARNING_SECTIONS)
    tests = doctest.DocTestFinder().find(call, name, globs={})
    assert tests and tests[0].examples
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for test in tests:
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


def stub():
    with open(os.path.join(os.path.dirname(talmo.__file__), "__init__.pyi")) as f:
        return {node.name: node for node in ast.parse(f.read()).body
                if isinstance(node, ast.FunctionDef)}


def parameters_of(node):
    """The stub's parameters as (name, kind, has a default)."""
    a = node.args
    positional = a.posonlyargs + a.args
    defaulted = len(positional) - len(a.defaults)
    out = [(p.arg, "positional", i >= defaulted) for i, p in enumerate(positional)]
    out += [(p.arg, "keyword", d is not None) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    return out


@pytest.mark.parametrize("name", talmo.__all__)
def test_the_stub_declares_each_call_as_it_is(name):
    kinds = {inspect.Parameter.POSITIONAL_OR_KEYWORD: "positional",
             inspect.Parameter.KEYWORD_ONLY: "keyword"}
    real = [(p.name, kinds[p.kind], p.default is not p.empty)
            for p in inspect.signature(getattr(talmo, name)).parameters.values()]
    assert parameters_of(stub()[name]) == real


def test_the_stub_declares_nothing_else():
    assert sorted(stub()) == sorted(talmo.__all__)
