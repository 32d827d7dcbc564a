#pragma once

// The named routes the Connect tab opens without knowing their screens (the app's route table
// builds them).
namespace ConnectHomeRoutes {

// The intake questionnaire as a gate before a search; the argument is its phase, 1 or 2. The
// route ends with true once the answers are saved.
inline constexpr auto kIntakeGateRoute = "/connect/intake-gate";

} // namespace ConnectHomeRoutes
