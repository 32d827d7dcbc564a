#pragma once

// The program's log in production builds: debug lines, the app's running account of what it does,
// are dropped before they reach the terminal or the journal; information, warnings and worse go on
// to the handler that was in place.
namespace ProductionLog {

// Puts the filter in front of the current handler in production builds; development builds keep
// every line.
void installForBuild();
// Puts the filter in front of the current handler whatever the build; once only.
void install();
// Takes the filter out again, giving back the handler it was put in front of.
void remove();

} // namespace ProductionLog
