#pragma once

// Connects the app's notices (AppNotices) to what the user sees: a notice becomes a floating
// snack bar, a lost session the sign-in screen in place of the whole navigation stack. The start-up
// runs it once; running it again changes nothing.
void routeAppNotices();
