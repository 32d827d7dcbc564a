#pragma once

// Routes the shell and the pages it opens leave by; the app's route table builds their screens.
namespace ShellRoutes {

// The main shell on one companion chat session, with no initial message; its argument is the
// session id.
inline constexpr auto kChatHomeOnSessionRoute = "/home/session";
// A past chat session's details; its argument is the list of the session id and its title (empty
// when it has none).
inline constexpr auto kSessionDetailsRoute = "/session-details";
// What the companion remembers about the user.
inline constexpr auto kMemoriesRoute = "/memories";
// The sign-in screen, in the shell's place when no one is signed in.
inline constexpr auto kSignInRoute = "/sign-in";

} // namespace ShellRoutes
