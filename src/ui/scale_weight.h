#pragma once

#include <QString>

// The weight on the scales in kilograms as text, "0" or empty when none could be read.
QString read_scale_weight();
