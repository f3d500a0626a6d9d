"""Runs scipy's own tests of savgol_coeffs and savgol_filter against talmo's:
a copy of the test file that scipy ships, with only its import of the two
calls changed, run by pytest.

    python3 scipy_savgol.py WORK_FOLDER

Exits 77 (a skip, for CTest) when scipy is not installed."""
import importlib.util
import os
import sys

import pytest

THEIRS = "from scipy.signal import savgol_coeffs, savgol_filter\n"
OURS = "from talmo import savgol_coeffs, savgol_filter\n"
SKIPPED = 77


def main(work):
    if importlib.util.find_spec("scipy") is None:
        print("scipy is not installed")
        return SKIPPED
    signal = importlib.util.find_spec("scipy.signal")
    source = os.path.join(os.path.dirname(signal.origin), "tests", "test_savitzky_golay.py")
    with open(source) as f:
        text = f.read()
    if text.count(THEIRS) != 1:
        sys.exit("%s does not import the two calls as %r" % (source, THEIRS))
    os.makedirs(work, exist_ok=True)
    copy = os.path.join(work, os.path.basename(source))
    with open(copy, "w") as f:
        f.write(text.replace(THEIRS, OURS))
    return pytest.main(["-q", "-p", "no:cacheprovider", "--rootdir", work, copy])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
