/*
 * Sorts a copy of the values and reads the minimum, median and maximum off by position.
 */
#include "Spread.h"
#include <algorithm>

Spread SpreadOf(std::vector<double> values)
{
    if (values.empty()) return Spread{ 0, 0, 0 };
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Of four values the middle two are at index 1 and 2; of five, the middle is at 2.
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Spread{ values.front(), median, values.back() };
}
