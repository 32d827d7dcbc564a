#pragma once

class AppDelegate;
class MainWindow;

// Builds the main window as the program's interface describes it (title, first frame), restores
// the previous run's frame, then lets the window install the app.
MainWindow* loadMainInterface(AppDelegate& delegate);

// The menu bar, with Quit. It is the only part of the first frame that needs the fonts, whose
// set-up takes longer than the rest of the window: the program adds it once that frame is up.
void installAppMenu(MainWindow& window);
