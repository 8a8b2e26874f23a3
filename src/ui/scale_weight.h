#pragma once

#include <QString>

// The weight on the scales the workplace uses (settings slim, slim_massa) in kilograms as text.
// "0" without scales; empty, after a message saying why, when the scales could not be read.
QString read_scale_weight();
