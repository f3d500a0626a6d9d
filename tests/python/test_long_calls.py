"""Long calls: a long series filtered a block at a time gives what its
pieces give, samples of other types are converted a block at a time in
bounded memory, and Ctrl-C interrupts a call at once."""
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy
import pytest

import talmo
from talmo import _talmo

# Longer than any block of the filter's lines, and not a round number.
N = 10 ** 6 + 7
LONG = numpy.random.default_rng(17).standard_normal(N)
PIECE = 100


def piece_at(x, a, mode, window_length, polyorder, deriv, cval, method):
    """What filtering only the samples around x[a:a + PIECE], told where they
    lie in x, gives there."""
    n = len(x)
    args = (window_length, polyorder, deriv, 1.0, -1, mode, cval, method, 1)
    margin = _talmo.savgol_reach(window_length, polyorder, deriv, 1.0, mode, cval, method)
    if mode == "wrap":
        lo, hi = a - margin, a + PIECE + margin
        around = numpy.take(x, numpy.arange(lo, hi), mode="wrap")
    else:
        lo, hi = max(0, a - margin), min(n, a + PIECE + margin)
        around = x[lo:hi]
    return _talmo.savgol_filter(around, *args, lo, n)[a - lo:a - lo + PIECE]


@pytest.mark.parametrize("mode", ["interp", "mirror", "nearest", "wrap", "constant"])
@pytest.mark.parametrize("window, degree, deriv, method", [
    (21, 3, 0, "direct"), (50, 4, 1, "fft"),
    (101, 3, 0, "auto"), (201, 4, 1, "auto"),  # the FFT's blocks
])
def test_a_long_series_gives_what_its_pieces_give(mode, window, degree, deriv, method):
    kw = dict(window_length=window, polyorder=degree, deriv=deriv, cval=0.5, method=method)
    whole = talmo.savgol_filter(LONG, mode=mode, **kw)
    # Pieces a prime apart fall across every block's ends, and the series' ends.
    for a in list(range(0, N - PIECE, 4099)) + [N - PIECE]:
        assert numpy.array_equal(whole[a:a + PIECE], piece_at(LONG, a, mode, **kw)), a


@pytest.mark.parametrize("dtype", [numpy.float32, numpy.int16, numpy.uint8, numpy.int64,
                                   numpy.float16, ">f8"])
@pytest.mark.parametrize("axis", [0, -1])
def test_other_types_give_their_float64s_results(dtype, axis):
    x = (LONG[:400_000] * 50).astype(dtype).reshape(2, -1)
    if axis == 0:
        x = numpy.ascontiguousarray(x.T)
    kw = dict(axis=axis, mode="wrap", method="direct")
    got = talmo.savgol_filter(x, 31, 4, **kw)
    expected = talmo.savgol_filter(x.astype(numpy.float64), 31, 4, **kw)
    if dtype == numpy.float32:
        expected = expected.astype(numpy.float32)
    assert got.dtype == expected.dtype
    assert numpy.array_equal(got, expected)


def run_python(code, **kw):
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(talmo.__file__)))
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], env=env,
                            stdout=subprocess.PIPE, text=True, **kw)


def test_float32_is_converted_in_bounded_memory():
    # The peak resident size of a child that filters 10^7 float32 samples,
    # beyond what it had before: the output, not float64 copies.
    child = run_python("""
        import resource, numpy, talmo
        x = numpy.ones(10 ** 7, numpy.float32)
        talmo.savgol_filter(x[:1000], 21, 3)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        y = talmo.savgol_filter(x, 21, 3)
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print((after - before) * 1024, y.nbytes)
    """)
    grown, output = map(int, child.communicate()[0].split())
    assert grown < output + 16 * 2 ** 20


@pytest.mark.parametrize("setup, call", [
    # Applying a filter, made before, to many long lines (by the direct sums
    # on one thread, which take long enough).
    ("x = numpy.zeros((100, 100_000)); talmo.savgol_filter(x[:, :2000], 1001, 3, method='direct')",
     "talmo.savgol_filter(x, 1001, 3, method='direct', threads=1)"),
    # Along the first axis, a line at a time from across the array.
    ("x = numpy.zeros((100_000, 100)); "
     "talmo.savgol_filter(x[:2000], 1001, 3, axis=0, method='direct')",
     "talmo.savgol_filter(x, 1001, 3, axis=0, method='direct', threads=1)"),
    # Making a filter of a high degree, with fitted edges (near the cost budget).
    ("x = numpy.arange(3000.0)", "talmo.savgol_filter(x, 1001, 150)"),
    # The weights of one position.
    ("", "talmo.savgol_coeffs(1001, 700, pos=3)"),
], ids=["apply", "apply-axis-0", "make", "coeffs"])
def test_ctrl_c_interrupts_a_long_call_at_once(setup, call):
    # On a loaded machine a child may wait for a processor: the best of a few
    # tries. A call that looks at no signal misses every one.
    latencies = []
    for _ in range(3):
        latencies.append(interrupted_after(setup, call))
        if latencies[-1] < 0.2:
            return
    pytest.fail("KeyboardInterrupt came %s s after SIGINT" % latencies)


def interrupted_after(setup, call):
    """How long after SIGINT a child's call raises KeyboardInterrupt."""
    child = run_python(f"""
        import time, numpy, talmo
        {setup}
        try:
            print("ready", flush=True)
            {call}
            print("finished", flush=True)
            time.sleep(10)  # where a signal too late for the call goes
        except KeyboardInterrupt:
            print("interrupted", time.monotonic())
    """)
    assert child.stdout.readline() == "ready\n"
    time.sleep(0.3)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    answer = child.communicate(timeout=60)[0].split()
    assert child.returncode == 0
    if answer[0] == "finished":
        pytest.skip("the call took less than the wait before the signal")
    assert answer[0] == "interrupted"
    return float(answer[1]) - sent
