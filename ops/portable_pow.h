// A power function that gives the same bits on every machine.
#pragma once

// x raised to the power y for x > 0, computed in double-double arithmetic
// from additions, multiplications and divisions alone, so every IEEE machine
// and C runtime gets the same bits. The error before the final rounding is
// below 2^-100 of the result, so the result is the correctly rounded power
// except when the exact one lies almost on a rounding boundary; on every
// value the colour conversions compute it equals glibc's pow, which the
// existing pictures were made with. The C runtimes' pow functions differ from
// each other in the last bit, which is enough to change the palette colour a
// reduction picks.
//
// x <= 0, infinities and NaN give what std::pow gives for them (those cases
// are exact and the same everywhere). Results below the smallest normal
// double may be off by one in their last place.
double PortablePow(double x, double y);
