#pragma once

// Connects the app's notices (AppNotices) to what the user sees: a Plain notice becomes a floating
// snack bar of its look, any other the toast of its kind over the app's window, and a lost session
// the sign-in screen in place of the whole navigation stack. The start-up runs it once; running it
// again changes nothing.
void routeAppNotices();
