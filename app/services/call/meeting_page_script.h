#pragma once

#include "app/models/chime_credentials.h"

#include <QString>

// The scripts the app evaluates in the meeting page. Every text argument travels inside a
// single-quoted literal, escaped with escapeForJs.
namespace MeetingPageScript {

// Makes text safe inside a single-quoted script literal: backslashes doubled, then single quotes,
// line feeds and carriage returns escaped; nothing else changes.
QString escapeForJs(const QString& text);

// The meeting's JSON text: {"Meeting": ...}.
QString meetingJson(const ChimeCredentials& credentials);
// The attendee's JSON text: {"Attendee": ...}.
QString attendeeJson(const ChimeCredentials& credentials);

// "initMeeting('M', 'A')": the room's join.
QString initMeeting(const ChimeCredentials& credentials);
// "initMeeting('M', 'A', 'O')": a peep's join; O publishes the camera or watches, never audio.
QString initPeepMeeting(const ChimeCredentials& credentials, bool publishVideo);
// "sendDataMsg('chat', 'E')" for one envelope's JSON text.
QString sendDataMsg(const QString& envelopeText);
// "name(true)" or "name(false)".
QString withFlag(const char* function, bool flag);

} // namespace MeetingPageScript
