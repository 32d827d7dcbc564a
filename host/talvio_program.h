#pragma once

// The Talvio program: the application, the one running instance, the main window with the app in
// it, the platform plugins; then, once the event loop returns (the window closed, Quit, or a signal
// to end), the app's last work (leaving a call or a search) for at most ExitGuard::kDrainMs.
// Returns the program's exit code.
int runTalvio(int argc, char* argv[]);
