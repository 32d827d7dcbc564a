#pragma once

#include "app/platform/meeting_page_host.h"

#include <QtPlugin>

#include <memory>

// What the web engine's module hands the program once it is loaded: the plugin that makes the
// meeting pages. Only this interface crosses into the program, so the program itself links no web
// engine.
class MeetingPageModule {
public:
    // What the log calls it (AppModule).
    static constexpr auto kModuleName = "MeetingPage";

    virtual ~MeetingPageModule() = default;
    virtual std::unique_ptr<MeetingPagePlugin> createPlugin() = 0;
};

#define TalvioMeetingPageModule_iid "app.talvio.MeetingPageModule/1"
Q_DECLARE_INTERFACE(MeetingPageModule, TalvioMeetingPageModule_iid)
