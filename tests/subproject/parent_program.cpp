/*
 * Exits with 0 only if Determinant's result for a default matrix prints as 0.
 */
#include "engine/determinant.h"
#include "numtext/numtext.h"
#include "ui/Unit1.h"

int main() { return FloatToStr(Determinant(1, TMatrix{})) == "0" ? 0 : 1; }
