# The tests' own helpers, such as the least squares in fractions, lie in tests/support.
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))


@pytest.fixture(scope="session")
def cluster():
    """A local cluster of four worker processes on the loopback interface, the
    default scheduler while the tests that ask for it run; started once."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  worker_dashboard_address=None) as c, distributed.Client(c):
        yield c
