// Everything the SDK exports, under the global ChimeSDK.
export * from 'amazon-chime-sdk-js';
