// The pieces of the transcript that every session shares.
#pragma once

#include <string>

namespace talmo::e2e {

inline const std::string BANNER =
    "*********************************  TALMO/V1.2  *********************************\n"
    "TALMO: least-squares weights to smooth, interpolate, differentiate or integrate\n"
    " Its weights come from the Lagrange basis and the discrete Gram polynomials, and\n"
    " work for two to twenty points.\n"
    "\n"
    "This program determines coefficients which can be used to smoothen, interpolate,\n"
    "extrapolate, or differentiate using a set of equally-spaced points.\n"
    "\n"
    "One  important use of these coefficients is data reduction - you can use them to\n"
    "integrate or differntiate, extrapolate, and smoothen all in one step.\n";

inline const std::string HELP =
    "\n"
    "NP number of equally-spaced points (2-20)\n"
    "NI point where you want to evaluate\n"
    "   (interpolations will be inside the range 1-NP)\n"
    "   (extrapolations will be outside the range 1-NP)\n"
    "ND order of differentiation or integration\n"
    "   (ND=-1 for integration)\n"
    "   (ND=0 for neither)\n"
    "   (ND=1,2,3... for differentiation)\n"
    "NS degree of smoothening desired (0,1,2...)\n";

// A blank row, then the prompt with the cursor after it.
inline const std::string PROMPT = "\nenter NP,NI,ND,NS ";

inline const std::string STOP = "Stop - Program terminated.\r\n";

// What a session that asks nothing shows.
inline const std::string START = BANNER + HELP + PROMPT + STOP;

}  // namespace talmo::e2e
