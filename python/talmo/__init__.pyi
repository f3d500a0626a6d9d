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
def savgol_filter(x: ArrayLike, window_length: Union[int, Literal["auto"]],
                  polyorder: Union[int, Literal["auto"]], deriv: int = ...,
                  delta: float = ..., axis: int = ...,
                  mode: Literal["interp", "mirror", "constant", "nearest", "wrap"] = ...,
                  cval: float = ...,
                  method: Literal["auto", "direct", "fft"] = ...,
                  threads: int | None = ..., *, t: Optional[ArrayLike] = ...,
                  nan_policy: Literal["propagate", "omit"] = ...,
                  sigma: Optional[ArrayLike] = ..., return_std: bool = ...,
                  min_points: int = ..., keep_gaps: bool = ...
                  ) -> Union[NDArray[numpy.floating],
                             tuple[NDArray[numpy.floating], NDArray[numpy.floating]]]: ...

class Choice:
    window: int
    degree: int
    score: float
    noise: float
    dof: float
    criterion: Literal["loo", "gcv"]
    deriv: int
    delta: float
    windows: NDArray[numpy.intc]
    degrees: NDArray[numpy.intc]
    loo: NDArray[numpy.float64]
    gcv: NDArray[numpy.float64]
    trace: NDArray[numpy.float64]
    sigma: NDArray[numpy.float64]
    @property
    def scores(self) -> NDArray[numpy.float64]: ...
    def filter(self, x: ArrayLike,
               mode: Literal["interp", "mirror", "constant", "nearest", "wrap"] = ...
               ) -> NDArray[numpy.floating]: ...

def choose(y: ArrayLike, windows: Optional[Sequence[int]] = ...,
           degrees: Optional[Sequence[int]] = ..., criterion: Literal["loo", "gcv"] = ...,
           deriv: int = ..., delta: float = ..., axis: int = ...) -> Choice: ...
def uneven_filter(y: ArrayLike, t: ArrayLike, window_length: Optional[int] = ...,
                  polyorder: int = ..., *, span: Optional[float] = ..., deriv: int = ...,
                  sigma: Optional[ArrayLike] = ..., min_points: int = ..., keep_gaps: bool = ...,
                  return_std: bool = ...) -> Union[NDArray[numpy.float64],
                                                   tuple[NDArray[numpy.float64], NDArray[numpy.float64]]]: ...
