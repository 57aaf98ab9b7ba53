#include "widgets/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// In whole channel levels, as the colour is drawn: a ratio checked on fractions of a level
// could fall short once the colour is drawn (145.4 reaches 4.5:1 where 145 does not).
QColor Mixed(const QColor& from, const QColor& to, double share) {
  auto channel = [share](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * share));
  };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                channel(from.blue(), to.blue()));
}

}  // namespace

double RelativeLuminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColor(const QColor& wanted, const QColor& background, double contrast) {
  if (ContrastRatio(wanted, background) >= contrast) return wanted;
  const QColor white(Qt::white);
  const QColor black(Qt::black);
  const QColor target =
      ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
  // 256 steps: one for each level a colour channel can take.
  constexpr int kSteps = 256;
  for (int step = 1; step <= kSteps; ++step) {
    const QColor mixed = Mixed(wanted, target, static_cast<double>(step) / kSteps);
    if (ContrastRatio(mixed, background) >= contrast) return mixed;
  }
  return target;
}
