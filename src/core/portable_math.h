// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of <cmath> that the figures use, giving the same last bit on every system and
// every processor. The figures are printed with every digit a double holds, and C libraries
// differ in those last bits (the Windows runtime from the GNU one; even the GNU library itself
// between processors with and without fused multiply-add), so these are the GNU C library's own
// code (cmath/), compiled once, the same way everywhere.
#pragma once

extern "C" {
double tarvelio_exp(double x);
double tarvelio_expm1(double x);
double tarvelio_lgamma(double x);
double tarvelio_log(double x);
double tarvelio_log1p(double x);
double tarvelio_pow(double x, double y);
}

namespace tarvelio::portable {

inline double exp(double x) { return tarvelio_exp(x); }
inline double expm1(double x) { return tarvelio_expm1(x); }
inline double lgamma(double x) { return tarvelio_lgamma(x); }
inline double log(double x) { return tarvelio_log(x); }
inline double log1p(double x) { return tarvelio_log1p(x); }
inline double pow(double x, double y) { return tarvelio_pow(x, y); }

}  // namespace tarvelio::portable
