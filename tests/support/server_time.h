#pragma once

#include <QtGlobal>

#include <functional>

class VirtualClock;

// Drives a virtual clock against the local server as a quick machine would: the clock moves only
// while no answer of the local server is on its way to the app, so an answer that a busy machine
// delays is awaited in real time instead of being overtaken by the polls, countdowns and time-outs
// it comes before. Answers a test holds back (FakeHttpServer::pendingAnswersOfAll()) are the
// test's to give: time moves past them. Real time is only a ceiling against a fault; each function
// is false when it was reached.
namespace ServerTime {

inline constexpr int kCeilingMs = 10'000;

// True while a request the app sent through its HTTP client waits for an answer that no test holds
// back, or while a local server waits out a short delay before it answers.
bool answerOnItsWay();
// Turns the event loop until no answer is on its way and what the answers queued sends no request.
[[nodiscard]] bool settle(int timeoutMs = kCeilingMs);
// As answerOnItsWay() and settle(), for the answers a local server sends at once: one that waits
// out a delay a test chose comes when the test meant it to, whatever the virtual clock does.
bool promptAnswerOnItsWay();
[[nodiscard]] bool settlePrompt(int timeoutMs = kCeilingMs);
// Moves the clock on by ms, settling before each timer falls due and before the end. Windows are
// drawn once per stride.
[[nodiscard]] bool run(VirtualClock& clock, qint64 ms, qint64 strideMs = 100);
// Moves the clock as run() does until done holds, where it stops; false also when done did not
// hold within maxMs of the clock.
[[nodiscard]] bool runUntil(
    VirtualClock& clock, const std::function<bool()>& done, qint64 maxMs = 30'000, qint64 strideMs = 100);

} // namespace ServerTime
