from fractions import Fraction
from typing import Literal, Optional, Sequence, Union

import numpy
from numpy.typing import ArrayLike, NDArray

__version__: str

Number = Union[int, float, Fraction, str]
Weights = Union[NDArray[numpy.float64], list[Fraction]]

def weights(np: int, ni: Number, nd: int, ns: Optional[int] = ..., *,
            degree: Optional[int] = ..., spacing: Number = ...,
            at: Optional[Sequence[Number]] = ..., sigma: Optional[Sequence[Number]] = ...,
            exact: bool = ...) -> Weights: ...
def integral_weights(np: int, a: Number, b: Number, ns: Optional[int] = ..., *,
                     degree: Optional[int] = ..., spacing: Number = ..., mean: bool = ...,
                     exact: bool = ...) -> Weights: ...
def savgol_coeffs(window_length: int, polyorder: int, deriv: int = ..., delta: float = ...,
                  pos: Optional[float] = ...,
                  use: Literal["conv", "dot"] = ...) -> NDArray[numpy.float64]: ...
def savgol_filter(x: ArrayLike, window_length: int, polyorder: int, deriv: int = ...,
                  delta: float = ..., axis: int = ...,
                  mode: Literal["interp", "mirror", "constant", "nearest", "wrap"] = ...,
                  cval: float = ...,
                  method: Literal["auto", "direct", "fft"] = ...) -> NDArray[numpy.floating]: ...
