// Minimum, median and maximum of a figure measured several times in one run.
#pragma once
#include <vector>

struct Spread
{
    double min;
    double median;
    double max;
};

// All three are 0 for no values; the median of an even count is the mean of the middle two.
Spread SpreadOf(std::vector<double> values);
