/*
 * Carries the debug actions of a room to DebugMenu::sections(), which copies each function into
 * the action of one or more buttons. Any callback may stay unset: its button is still shown but
 * does nothing. The struct need not outlive the call that opens the menu.
 */
#pragma once

#include <QString>

#include <chrono>
#include <functional>

// What the native room's debug menu does, one callback per action, and the status line under
// the buttons.
struct DebugMenuCallbacks {
    // The menu passes 5, 30 or 300 seconds.
    std::function<void(std::chrono::seconds)> onSetTimer {};
    std::function<void()> onExtensionModalFresh {};
    std::function<void()> onExtensionModalAlreadyExtended {};
    std::function<void()> onExtensionModalMax {};
    std::function<void()> onShowExtensionModal {};
    std::function<void()> onTriggerTimesUp {};
    std::function<void()> onPartnerDisconnected {};
    std::function<void()> onPartnerLeft {};
    std::function<void()> onPartnerExtends {};
    std::function<void()> onConnectionSuccess {};
    std::function<void()> onGetHearts {};
    // Receives the new total, not a change: the menu passes 0 or 15.
    std::function<void(double)> onSetHearts {};
    // Receives the amount to add, 50 from the menu.
    std::function<void(double)> onAddHearts {};
    std::function<void()> onSimulateDisconnect {};
    std::function<void()> onRestoreConnection {};
    // "excellent", "fair" or "poor".
    std::function<void(const QString&)> onSetConnectionQuality {};
    std::function<void()> onToggleMic {};
    std::function<void()> onToggleVideo {};
    std::function<void()> onTogglePermanentConnection {};
    std::function<void()> onTogglePartnerMic {};
    std::function<void()> onTogglePartnerVideo {};
    std::function<void()> onEndCallModal {};
    std::function<void()> onOptionsModal {};
    std::function<void()> onReactionsPicker {};
    std::function<void()> onToggleCaptions {};
    std::function<void()> onToggleAIAssistant {};
    std::function<void()> onToggleMessages {};
    std::function<void()> onConversationHistory {};
    // "pip", "grid" or "split".
    std::function<void(const QString&)> onSetLayout {};
    std::function<void()> onAddParticipant {};
    std::function<void()> onRemoveParticipant {};
    // Copied when the sheet opens, so a later change here does not reach an open menu.
    QString statusText {};
};
