// Base-10^9 limbs to decimal text, in reading order.
#pragma once

#include <string>

#include "Limbs.h"

// The decimal digits of a, most significant first; "0" for zero.
std::string ToDecimal(const Limbs& a);

// Appends the digits of a to text.
void AppendDecimal(std::string& text, const Limbs& a);
