#pragma once

// The decimal separator of the process locale's numeric category, as the environment
// (LC_ALL, LC_NUMERIC, LANG) names it at the moment of the call; '.' when it cannot be read.
char readDecimalSeparator();
