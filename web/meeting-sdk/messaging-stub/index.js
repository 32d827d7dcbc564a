// The meeting page never opens a messaging session; the SDK's messaging code keeps its imports
// but is never called. Calling it says so instead of failing somewhere deeper.
class ChimeSDKMessagingClient {
  constructor() {
    throw new Error('The messaging client is not part of this bundle');
  }
}
class GetMessagingSessionEndpointCommand {}
module.exports = { ChimeSDKMessagingClient, GetMessagingSessionEndpointCommand };
