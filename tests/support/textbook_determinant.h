// The plain textbook recursion, written straight from the method: each call takes the whole
// matrix by value and builds its minor in a full matrix of its own. The engine must give
// the same bits, faster.
#pragma once

#include "engine/determinant.h"

double TextbookDeterminant(int n, TMatrix a);
