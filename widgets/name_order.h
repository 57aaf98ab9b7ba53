// The order in which the folder views list names: case ignored, a run of digits taken as the
// number it writes ("c2" before "c10"), in every locale.
#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <variant>

class TNameOrder {
 public:
  // The locale's collation where it orders digits by their value; otherwise (the C locale,
  // whose collation is the characters' codes, and any collation without a numeric mode) our
  // own: case folded, character codes, runs of ASCII digits by value.
  explicit TNameOrder(const QLocale& locale = QLocale());

  // A name made ready for many comparisons, as a sort of a whole folder makes them.
  using TKey = std::variant<QString, QCollatorSortKey>;
  TKey KeyOf(const QString& name) const;

  // Below, at or above zero as a comes before, with or after b. Names that compare alike
  // ("a.txt", "A.txt"; "c2", "c02") are told apart by the caller.
  int Compare(const QString& a, const QString& b) const;
  int Compare(const TKey& a, const TKey& b) const;

  bool UsesLocaleCollation() const { return byLocale_; }

 private:
  QCollator collator_;
  bool byLocale_ = false;
};

// Our own order: a and b case folded, compared character by character, a run of ASCII digits
// against a run of digits by the number it writes (leading zeros aside).
int NaturalCompare(QStringView a, QStringView b);
