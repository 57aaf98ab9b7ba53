// What start-up takes from this program: the name of its menu entry, its icon, and the
// decimal separator that its number texts follow.
#pragma once

// Starts the application object as this program (see TApplication::Initialize).
void StartApplication(int& argc, char** argv);
