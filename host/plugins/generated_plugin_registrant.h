#pragma once

#include <functional>
#include <memory>

class PlatformPlugin;
class PluginRegistry;

// Registers every platform plugin of this program with the app's registry, in a fixed order.
void RegisterGeneratedPlugins(PluginRegistry& registry);

// The web view's plugin is built into the program alone (it loads the web engine): the program
// hands its maker over before the window is made, and the registrant registers it in its place,
// last. Without one, no plugin answers the web view's channel.
void setWebViewPluginFactory(std::function<std::unique_ptr<PlatformPlugin>()> factory);
