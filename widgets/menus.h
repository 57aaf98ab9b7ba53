// Access letters of the menus.
#pragma once

#include <QString>
#include <vector>

class QMenuBar;

// The captions of one menu level with an access letter ('&') inserted in each that has
// none: in item order, the first character whose upper-case form is a digit or one of A to
// Z and not yet taken on that level. Letters already marked count as taken.
//   {"Fisiere", "Prelucrare date", "Ajutor"}                        -> F, P, A
//   {"Incarcã date din fisier", "Salveazã...", "Introducere date"}  -> I, S, N
std::vector<QString> WithAccessLetters(const std::vector<QString>& captions);
// Applies the rule to the menu bar's titles and to each of its menus' items.
void AssignAccessLetters(QMenuBar* menuBar);
