// A power function that gives the same bits on every machine.
#pragma once

// x raised to the power y for x > 0, computed in double-double arithmetic
// from additions, multiplications and divisions alone, so every IEEE machine
// and C runtime gets the same bits. The error before the final rounding is
// below 2^-100 of the result, so the result is the correctly rounded power
// except when the exact one lies almost on a rounding boundary.
//
// The C runtimes' pow functions are not correctly rounded: glibc's and the
// Windows runtime's each put about one result in a thousand on the other
// side of a rounding boundary, different ones, and one unit in the last
// place can change the palette colour a reduction picks. Where glibc's pow
// (which earlier pictures were made with) is off by that unit, this one
// differs from it; no palette colour chosen for any of the 2^24 colours
// with the sample palette changes.
//
// x <= 0, infinities and NaN give what std::pow gives for them (those cases
// are exact and the same everywhere). Results below the smallest normal
// double may be off by one in their last place.
double PortablePow(double x, double y);
