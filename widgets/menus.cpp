/*
 * Gives menu captions keyboard letters that do not clash within one level. The menu bar's titles
 * form one level and each menu's direct items another, each with its own set of taken letters;
 * submenus further down are not visited.
 */
#include "widgets/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstddef>
#include <set>

namespace {

bool IsAccessLetter(QChar upper) {
  return (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) ||
         (upper >= QLatin1Char('0') && upper <= QLatin1Char('9'));
}

// The position of the marked letter, or -1; "&&" is a literal ampersand.
qsizetype MarkedLetter(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return i + 1;
    // Steps over the second ampersand of a pair, so in "A&&B&C" the mark found is the one before
    // C, at position 5.
    ++i;
  }
  return -1;
}

}  // namespace

std::vector<QString> WithAccessLetters(const std::vector<QString>& captions) {
  std::set<QChar> taken;
  // All marked letters are collected before any is handed out, so {"Save", "&Stop"} gives "S&ave":
  // S is taken by the later item.
  for (const QString& caption : captions) {
    const qsizetype marked = MarkedLetter(caption);
    if (marked >= 0) taken.insert(caption[marked].toUpper());
  }
  std::vector<QString> result = captions;
  for (QString& caption : result) {
    if (MarkedLetter(caption) >= 0) continue;
    for (qsizetype i = 0; i < caption.size(); ++i) {
      const QChar upper = caption[i].toUpper();
      if (caption[i] == QLatin1Char('&') || !IsAccessLetter(upper) || taken.count(upper)) continue;
      taken.insert(upper);
      // A caption whose usable characters are all taken never gets here and stays unmarked.
      caption.insert(i, QLatin1Char('&'));
      break;
    }
  }
  return result;
}

namespace {

void AssignLevel(const QList<QAction*>& actions) {
  std::vector<QAction*> items;
  std::vector<QString> captions;
  for (QAction* action : actions) {
    // Skipped items neither receive a letter nor reserve one.
    if (action->isSeparator() || !action->isVisible()) continue;
    items.push_back(action);
    captions.push_back(action->text());
  }
  const std::vector<QString> lettered = WithAccessLetters(captions);
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->setText(lettered[i]);
}

}  // namespace

void AssignAccessLetters(QMenuBar* menuBar) {
  AssignLevel(menuBar->actions());
  for (QAction* action : menuBar->actions()) {
    if (QMenu* menu = action->menu()) AssignLevel(menu->actions());
  }
}
