#include "widgets/name_order.h"

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int NaturalCompare(QStringView a, QStringView b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // The runs by value: without their leading zeros, the longer is the larger, and runs of
      // one length compare digit by digit.
      while (i < a.size() && a[i] == u'0') ++i;
      while (j < b.size() && b[j] == u'0') ++j;
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      for (; i < endA; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      }
      continue;
    }
    const char16_t x = a[i].toCaseFolded().unicode();
    const char16_t y = b[j].toCaseFolded().unicode();
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

TNameOrder::TNameOrder(const QLocale& locale) : collator_(locale) {
  collator_.setNumericMode(true);
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
  // Asked rather than assumed: the C locale's collation, and a build of Qt without a numeric
  // collation, put "c10" first or tell "a" from "A", the sort keys too.
  const QString two = QStringLiteral("c2");
  const QString ten = QStringLiteral("c10");
  byLocale_ =
      collator_.compare(two, ten) < 0 &&
      collator_.compare(QStringLiteral("a"), QStringLiteral("A")) == 0 &&
      collator_.sortKey(two).compare(collator_.sortKey(ten)) < 0 &&
      collator_.sortKey(QStringLiteral("a")).compare(collator_.sortKey(QStringLiteral("A"))) == 0;
}

TNameOrder::TKey TNameOrder::KeyOf(const QString& name) const {
  if (byLocale_) return collator_.sortKey(name);
  return name;
}

int TNameOrder::Compare(const QString& a, const QString& b) const {
  return byLocale_ ? collator_.compare(a, b) : NaturalCompare(a, b);
}

int TNameOrder::Compare(const TKey& a, const TKey& b) const {
  if (byLocale_) return std::get<QCollatorSortKey>(a).compare(std::get<QCollatorSortKey>(b));
  return NaturalCompare(std::get<QString>(a), std::get<QString>(b));
}
