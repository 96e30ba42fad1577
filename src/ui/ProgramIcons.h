#pragma once
// The program's own pictures, drawn here (no image files, no framework logo): the program's
// icon, which the main window and every document window show in their title bars, and one
// picture for each button of the toolbar (New, Open, Save, Cut, Copy, Paste, Print). Each is
// drawn on a 16-unit square at the sizes a window system asks for (16 to 256 pixels for the
// program's icon, 16 to 32 for the toolbar's).

#include <QIcon>

QIcon GetProgramIcon();
// The picture of a toolbar command (app/Commands.h); a null icon for any other command.
QIcon GetToolbarIcon(int command);
