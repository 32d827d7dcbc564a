// A stand-in for the meeting SDK, with the part of its surface that the meeting page uses. It
// joins only the local fake backend's meetings (hosts under "meetings.fake-backend.test"): the
// local camera (or a generated picture where there is none) and a generated partner who joins a
// moment later. window.ChimeStandIn lets a test or a person steer the partner and the connection.
// The signalling address may name where the attendee's leaving is told ("?attendees=<address>":
// the fake backend, which plays the meeting service, then hears it as "POST
// <address>/<attendee id>/leave"). When it names the partner ("?partner=Maya&plays=commits"), the
// stand-in plays them: they answer chat (typing first), follow the icebreakers and, at their own times up,
// keep talking for themself ("commits"), pay for both and end the call a minute later
// ("coversBoth"), or never join at all ("noShow").
var ChimeSDK = (function () {
  'use strict';

  var kFakeHosts = '.meetings.fake-backend.test';

  var controls = {
    // The partner joins by himself this long after the start; a negative value waits for partnerJoins().
    partnerDelayMs: 1000,
    partnerAttendeeId: 'partner-attendee-1',
    partnerExternalUserId: 'partner-stand-in',
    // The partner's microphone as the volume indicator reports it.
    partnerMuted: false,
    // The next start() throws this text, as the SDK does when it cannot start a session.
    startError: null,
    // The next startAudioInput() or startVideoInput() fails with an error of this name, as the
    // browser's does when the device is refused ("NotAllowedError") or held by another program
    // ("NotReadableError").
    audioInputError: null,
    videoInputError: null,
    // While true, startAudioInput() and startVideoInput() wait for releaseDeviceStarts(), as a
    // device that is slow to open does; heldDeviceStarts holds the starts that wait and
    // heldDeviceKinds their kinds ("microphone" or "camera").
    holdDeviceStarts: false,
    heldDeviceStarts: [],
    heldDeviceKinds: [],
    releaseDeviceStarts: function () {
      this.heldDeviceKinds.splice(0);
      this.heldDeviceStarts.splice(0).forEach(function (go) { go(); });
    },
    // Every data message the page sent: { topic, text }.
    sent: [],
    session: null,
    partnerJoins: function (attendeeId) { if (this.session) this.session.presence(attendeeId || this.partnerAttendeeId, true); },
    partnerLeaves: function (attendeeId) { if (this.session) this.session.presence(attendeeId || this.partnerAttendeeId, false); },
    // A data message from another attendee (or from ourselves, as the real service echoes them).
    receive: function (topic, text, senderId) { if (this.session) this.session.receive(topic, text, senderId || this.partnerAttendeeId); },
    // The connection ends as the service would end it.
    drop: function () { if (this.session) this.session.stopped('AudioJoinedFromAnotherDevice'); },
    // A reconnection: the session keeps going, as the real SDK's does.
    reconnect: function () { if (this.session) this.session.notify('audioVideoDidStartConnecting', true); },
    // The named partner's pace: a chat answer, their times up after joining, their end after it.
    partnerReplyMs: 1500,
    partnerTimesUpMs: 121000,
    partnerEndsAfterMs: 60000
  };

  var kReplies = ['Ha, tell me more!', 'That sounds fun.', 'Same here, honestly.', 'Where was that?'];

  // The partner the fake backend names in the signalling address, and how they play.
  function namedPartner(signalingUrl) {
    var found = { name: '', plays: '', attendees: '' };
    try {
      var query = new URL(signalingUrl).searchParams;
      found.name = query.get('partner') || '';
      found.plays = query.get('plays') || '';
      found.attendees = query.get('attendees') || '';
    } catch (e) { /* no partner named */ }
    return found;
  }

  // Tells the meeting service that the attendee left, before the leave returns, as the SDK's
  // signalling does.
  function tellLeaving(attendees, attendeeId) {
    if (!attendees) return;
    try {
      var request = new XMLHttpRequest();
      request.open('POST', attendees + '/' + encodeURIComponent(attendeeId) + '/leave', false);
      request.setRequestHeader('Content-Type', 'text/plain');
      request.send('');
    } catch (e) {
      console.log('[stand-in] The meeting service did not hear the leave: ' + e);
    }
  }

  function envelope(type, data) { return JSON.stringify({ type: type, data: data, timestamp: Date.now() }); }

  function generatedStream(label, hue) {
    var canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    var context = canvas.getContext('2d');
    var started = Date.now();
    function draw() {
      var t = (Date.now() - started) / 1000;
      var gradient = context.createLinearGradient(0, 0, 640, 480);
      gradient.addColorStop(0, 'hsl(' + hue + ', 60%, 35%)');
      gradient.addColorStop(1, 'hsl(' + (hue + 60) + ', 60%, 20%)');
      context.fillStyle = gradient;
      context.fillRect(0, 0, 640, 480);
      context.fillStyle = 'rgba(255, 255, 255, 0.85)';
      context.beginPath();
      context.arc(320 + Math.cos(t) * 120, 270 + Math.sin(t * 1.3) * 50, 70, 0, 2 * Math.PI);
      context.fill();
      // The name goes near the top: a match preview lays its cards over the lower part of the
      // picture, and a portrait window crops its sides.
      context.font = '32px sans-serif';
      context.textAlign = 'center';
      context.fillText(label, 320, 130);
    }
    draw();
    setInterval(draw, 66);
    return canvas.captureStream(15);
  }

  function ConsoleLogger() {}
  ['debug', 'info', 'warn', 'error'].forEach(function (level) {
    ConsoleLogger.prototype[level] = function (text) { console.log('[stand-in] ' + text); };
  });

  function DefaultDeviceController() {}

  function MeetingSessionConfiguration(meeting, attendee) {
    var m = meeting.Meeting || meeting;
    var a = attendee.Attendee || attendee;
    this.meetingId = m.MeetingId;
    this.signalingUrl = (m.MediaPlacement || {}).SignalingUrl || '';
    this.partner = namedPartner(this.signalingUrl);
    this.credentials = { attendeeId: a.AttendeeId, externalUserId: a.ExternalUserId, joinToken: a.JoinToken };
  }

  function AudioVideo(configuration) {
    this.configuration = configuration;
    this.observers = [];
    this.presenceCallbacks = [];
    this.volumeCallbacks = {};
    this.volumeTimer = null;
    this.dataCallbacks = {};
    this.tiles = {};
    this.camera = null;
    this.microphone = null;
    this.started = false;
  }

  AudioVideo.prototype.notify = function (name, argument) {
    this.observers.forEach(function (observer) { if (observer[name]) observer[name](argument); });
  };
  AudioVideo.prototype.addObserver = function (observer) { this.observers.push(observer); };
  AudioVideo.prototype.realtimeSubscribeToAttendeeIdPresence = function (callback) { this.presenceCallbacks.push(callback); };
  AudioVideo.prototype.realtimeSubscribeToVolumeIndicator = function (attendeeId, callback) {
    (this.volumeCallbacks[attendeeId] = this.volumeCallbacks[attendeeId] || []).push(callback);
  };
  AudioVideo.prototype.realtimeSubscribeToReceiveDataMessage = function (topic, callback) {
    (this.dataCallbacks[topic] = this.dataCallbacks[topic] || []).push(callback);
  };
  AudioVideo.prototype.presence = function (attendeeId, present) {
    var externalUserId = attendeeId === controls.partnerAttendeeId ? controls.partnerExternalUserId
      : attendeeId === this.configuration.credentials.attendeeId ? this.configuration.credentials.externalUserId : attendeeId;
    this.presenceCallbacks.forEach(function (callback) { callback(attendeeId, present, externalUserId, false); });
    if (attendeeId === controls.partnerAttendeeId) {
      this.partnerPresent = present;
      if (present && this.configuration.partner.plays) this.partnerPlays();
      if (present) {
        this.showTile(2, false, attendeeId, generatedStream(this.configuration.partner.name || 'Partner', 200));
        this.speak(attendeeId);
      } else {
        this.silence();
        if (this.tiles[2]) {
          delete this.tiles[2];
          this.notify('videoTileWasRemoved', 2);
        }
      }
    }
  };
  // The partner's sound level, rising and falling twice a second.
  AudioVideo.prototype.speak = function (attendeeId) {
    var self = this;
    var started = Date.now();
    this.silence();
    this.volumeTimer = setInterval(function () {
      var level = controls.partnerMuted ? 0 : 0.5 + 0.5 * Math.sin((Date.now() - started) / 300);
      (self.volumeCallbacks[attendeeId] || []).forEach(function (callback) {
        callback(attendeeId, level, controls.partnerMuted, 1, controls.partnerExternalUserId);
      });
    }, 500);
  };
  AudioVideo.prototype.silence = function () {
    if (this.volumeTimer !== null) clearInterval(this.volumeTimer);
    this.volumeTimer = null;
  };
  AudioVideo.prototype.receive = function (topic, text, senderId) {
    var self = this;
    var message = {
      topic: topic, senderAttendeeId: senderId,
      senderExternalUserId: senderId === controls.partnerAttendeeId ? controls.partnerExternalUserId
        : senderId === self.configuration.credentials.attendeeId ? self.configuration.credentials.externalUserId : senderId,
      timestampMs: Date.now(), throttled: false,
      text: function () { return text; }
    };
    (this.dataCallbacks[topic] || []).forEach(function (callback) { callback(message); });
  };
  // The named partner's side of the call.
  AudioVideo.prototype.partnerSends = function (type, data) {
    if (this.started && this.partnerPresent) this.receive('chat', envelope(type, data), controls.partnerAttendeeId);
  };
  AudioVideo.prototype.partnerPlays = function () {
    var self = this;
    var plays = this.configuration.partner.plays;
    if (this.partnerTimer) return;
    this.partnerTimer = setTimeout(function () {
      if (plays !== 'commits' && plays !== 'coversBoth') return;
      self.partnerSends('extension', { extensionType: 'fifteenMinutes', coverBoth: plays === 'coversBoth' });
      if (plays !== 'coversBoth') return;
      setTimeout(function () {
        self.partnerSends('endCall', { timestamp: Date.now() });
        if (self.started && self.partnerPresent) self.presence(controls.partnerAttendeeId, false);
      }, controls.partnerEndsAfterMs);
    }, controls.partnerTimesUpMs);
  };
  AudioVideo.prototype.partnerHears = function (text) {
    var self = this;
    var message;
    try { message = JSON.parse(text); } catch (e) { return; }
    var data = message.data || {};
    if (message.type === 'chat') {
      self.partnerSends('typing', { isTyping: true });
      setTimeout(function () {
        self.partnerSends('typing', { isTyping: false });
        self.partnerSends('chat', { text: kReplies[(self.replies = (self.replies || 0) + 1) % kReplies.length] });
      }, controls.partnerReplyMs);
    } else if (message.type === 'icebreaker') {
      console.log('[stand-in] ' + this.configuration.partner.name + ' follows the cards to question ' + data.questionIndex);
    } else if (message.type === 'endCall') {
      setTimeout(function () { if (self.started && self.partnerPresent) self.presence(controls.partnerAttendeeId, false); }, 300);
    }
  };
  AudioVideo.prototype.showTile = function (tileId, local, attendeeId, stream) {
    this.tiles[tileId] = stream;
    var externalUserId = local ? this.configuration.credentials.externalUserId : controls.partnerExternalUserId;
    this.notify('videoTileDidUpdate', {
      tileId: tileId, localTile: local, isContent: false, active: true, boundAttendeeId: attendeeId,
      boundExternalUserId: externalUserId
    });
  };
  AudioVideo.prototype.stopped = function (code) {
    if (!this.started) return;
    this.started = false;
    this.silence();
    if (code === 'Left') tellLeaving(this.configuration.partner.attendees, this.configuration.credentials.attendeeId);
    if (controls.session === this) controls.session = null;
    this.notify('audioVideoDidStop', { statusCode: function () { return code; } });
  };

  function devices(kind) {
    var generated = [{ deviceId: 'generated', kind: kind, label: 'Generated' }];
    if (!navigator.mediaDevices || !navigator.mediaDevices.enumerateDevices) return Promise.resolve(generated);
    return navigator.mediaDevices.enumerateDevices().then(function (list) {
      var found = list.filter(function (device) { return device.kind === kind; });
      return found.length > 0 ? found : generated;
    }, function () { return generated; });
  }
  AudioVideo.prototype.listAudioInputDevices = function () { return devices('audioinput'); };
  AudioVideo.prototype.listVideoInputDevices = function () { return devices('videoinput'); };
  // The device error the test asked for, once; null when none.
  function inputError(control) {
    var name = controls[control];
    if (name === null) return null;
    controls[control] = null;
    return new DOMException('Could not start the device', name);
  }
  // A device start that may be held (holdDeviceStarts).
  function deviceStart(kind) {
    if (!controls.holdDeviceStarts) return Promise.resolve();
    controls.heldDeviceKinds.push(kind);
    return new Promise(function (resolve) { controls.heldDeviceStarts.push(resolve); });
  }
  AudioVideo.prototype.startAudioInput = function (deviceId) {
    var self = this;
    var error = inputError('audioInputError');
    if (error) return Promise.reject(error);
    return deviceStart('microphone').then(function () { self.microphone = deviceId; });
  };
  AudioVideo.prototype.stopAudioInput = function () {
    this.microphone = null;
    return Promise.resolve();
  };
  AudioVideo.prototype.bindAudioElement = function () { return Promise.resolve(); };
  AudioVideo.prototype.startVideoInput = function (deviceId) {
    var self = this;
    var error = inputError('videoInputError');
    if (error) return Promise.reject(error);
    var camera = deviceStart('camera').then(function () {
      return deviceId === 'generated'
        ? Promise.reject(new Error('no camera'))
        : navigator.mediaDevices.getUserMedia({ video: { deviceId: deviceId } });
    });
    return camera.catch(function () { return generatedStream('You', 20); }).then(function (stream) {
      self.camera = stream;
      return stream;
    });
  };
  AudioVideo.prototype.stopVideoInput = function () {
    if (this.camera) this.camera.getTracks().forEach(function (track) { track.stop(); });
    this.camera = null;
    return Promise.resolve();
  };
  AudioVideo.prototype.startLocalVideoTile = function () {
    if (this.camera) this.showTile(1, true, this.configuration.credentials.attendeeId, this.camera);
    return 1;
  };
  AudioVideo.prototype.stopLocalVideoTile = function () {
    if (!this.tiles[1]) return;
    delete this.tiles[1];
    this.notify('videoTileWasRemoved', 1);
  };
  AudioVideo.prototype.bindVideoElement = function (tileId, element) {
    if (element.srcObject !== this.tiles[tileId]) element.srcObject = this.tiles[tileId] || null;
  };
  AudioVideo.prototype.realtimeSendDataMessage = function (topic, text) {
    controls.sent.push({ topic: topic, text: text });
    // The service hands a sender's own messages back to it.
    this.receive(topic, text, this.configuration.credentials.attendeeId);
    if (this.partnerPresent && this.configuration.partner.plays) this.partnerHears(text);
  };
  AudioVideo.prototype.realtimeMuteLocalAudio = function () { this.muted = true; };
  AudioVideo.prototype.realtimeUnmuteLocalAudio = function () { this.muted = false; return true; };
  AudioVideo.prototype.realtimeIsLocalAudioMuted = function () { return !!this.muted; };
  AudioVideo.prototype.start = function () {
    var self = this;
    if (controls.startError !== null) {
      var error = controls.startError;
      controls.startError = null;
      throw new Error(error);
    }
    var host = '';
    try { host = new URL(this.configuration.signalingUrl).hostname; } catch (e) { host = ''; }
    self.started = true;
    controls.session = self;
    setTimeout(function () {
      if (!self.started) return;
      if (!host.endsWith(kFakeHosts)) {
        self.stopped('SignalingBadRequest');
        return;
      }
      self.notify('audioVideoDidStart');
      self.presence(self.configuration.credentials.attendeeId, true);
      if (controls.partnerDelayMs >= 0 && self.configuration.partner.plays !== 'noShow') {
        setTimeout(function () { if (self.started) self.presence(controls.partnerAttendeeId, true); }, controls.partnerDelayMs);
      }
    }, 200);
  };
  AudioVideo.prototype.stop = function () { this.stopped('Left'); };

  function DefaultMeetingSession(configuration) {
    this.configuration = configuration;
    this.audioVideo = new AudioVideo(configuration);
  }

  window.ChimeStandIn = controls;
  return {
    ConsoleLogger: ConsoleLogger,
    LogLevel: { DEBUG: 0, INFO: 1, WARN: 2, ERROR: 3, OFF: 4 },
    DefaultDeviceController: DefaultDeviceController,
    MeetingSessionConfiguration: MeetingSessionConfiguration,
    DefaultMeetingSession: DefaultMeetingSession
  };
})();
