"""The installed library exports exactly the functions of its public headers.

Usage: exports.py LIBRARY INCLUDE_FOLDER (the folder holding talmo/*.hpp)

Every function that a public header declares without defining it is the
library's to define, and must carry TALMO_API (or belong to a TALMO_API
class); `nm -D --defined-only` on the library must show those functions and
nothing else.
"""
import pathlib
import re
import subprocess
import sys


def statements(text):
    """The header's declarations as (scope path, text, ends with '{' or ';' or '}')."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)
    for piece in re.finditer(r"([^;{}]*)([;{}])", text):
        yield " ".join(piece.group(1).split()), piece.group(2)


def declared(header):
    """The qualified names of the functions a header leaves to the library,
    each with whether it is marked for export."""
    scopes = []  # (kind, name, exported)
    found = []
    for text, end in statements(open(header, encoding="utf-8").read()):
        text = re.sub(r"^(public|private|protected)\s*:\s*", "", text)
        if end == "}":
            scopes.pop()
            continue
        if any(kind in ("body", "enum") for kind, _, _ in scopes):
            if end == "{":
                scopes.append(("body", "", False))
            continue
        if end == "{":
            namespace = re.match(r"namespace\s+([\w:]+)", text)
            kind = re.match(r"(?:typedef\s+)?(class|struct|union|enum)\b(.*)", text)
            if namespace:
                scopes.append(("namespace", namespace.group(1), False))
            elif text.startswith('extern "C"'):
                scopes.append(("extern", "", False))
            elif kind and "(" not in text:
                words = kind.group(2).replace(":", " : ").split()
                name = next((w for w in words if w not in ("TALMO_API", "final", ":")), "")
                scopes.append(("enum" if kind.group(1) == "enum" else "class", name,
                               "TALMO_API" in words))
            else:
                scopes.append(("body", "", False))  # a function's or an initialiser's
            continue
        call = re.search(r"(~?\w+|operator\s*\S+?)\s*\(", text)
        if (not call or re.match(r"(typedef|using|static_assert|friend)\b", text)
                or re.search(r"\)\s*(const\s*)?(noexcept\s*)?=\s*(delete|default|0)$", text)
                or re.search(r"\b(constexpr|inline)\b", text)):
            continue
        names = [name for kind, name, _ in scopes if kind in ("namespace", "class")]
        exported = "TALMO_API" in text or any(e for kind, _, e in scopes if kind == "class")
        found.append(("::".join(names + [call.group(1).replace(" ", "")]), exported))
    return found


def exported(library):
    """The qualified names of the functions and objects the library exports."""
    listing = subprocess.run(["nm", "-DC", "--defined-only", library], check=True,
                             capture_output=True, text=True).stdout
    names = set()
    for line in listing.splitlines():
        symbol = line.split(" ", 2)[2]
        # The name without its parameters, which open at the first '(' outside
        # a template's arguments.
        depth = 0
        for at, char in enumerate(symbol):
            depth += {"<": 1, ">": -1}.get(char, 0)
            if char == "(" and depth == 0:
                symbol = symbol[:at]
                break
        names.add(re.sub(r"\[abi:\w+\]", "", symbol))  # a name's ABI tag is not in the header
    return names


def main():
    library = sys.argv[1]
    headers = sorted(pathlib.Path(sys.argv[2]).glob("talmo/*.hpp"))
    faults = []
    documented = set()
    for header in headers:
        for name, marked in declared(header):
            documented.add(name)
            if not marked:
                faults.append(f"{header}: {name} is not marked TALMO_API (talmo/export.hpp)")
    shown = exported(library)
    for name in sorted(documented - shown):
        faults.append(f"{library}: does not export {name}, which a public header declares")
    for name in sorted(shown - documented):
        faults.append(f"{library}: exports {name}, which no public header declares")
    if not documented:
        faults.append("no function found in the public headers")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
