# The tests' own helpers, such as the least squares in fractions, lie in tests/support.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
