// The contrast of text and frames against what they are drawn on, in the relative luminance
// of sRGB colours.
#pragma once

#include <QColor>

// The contrast that normal text needs against its background, and what a focus frame
// needs against what it is drawn on.
constexpr double kTextContrast = 4.5;
constexpr double kFrameContrast = 3.0;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 for equal colours, 21 for black on white.
//   ContrastRatio(Qt::blue, QColor(0xef, 0xef, 0xef)) -> 7.47
double ContrastRatio(const QColor& a, const QColor& b);
// The wanted colour where it reaches the contrast on background; otherwise the wanted colour
// mixed with white (on a dark background) or black (on a light one) by the least share that
// reaches it, so it keeps as much of its hue as it can.
//   blue on the window colour 53,53,53 (1.43:1) -> 146,146,255 (4.54:1; 145 gives 4.496)
QColor ReadableColor(const QColor& wanted, const QColor& background,
                     double contrast = kTextContrast);
