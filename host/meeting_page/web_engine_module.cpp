// The module that holds the web engine: the program loads it when the first meeting page is asked
// for (LazyMeetingPagePlugin).
#include "host/meeting_page/meeting_page_module.h"
#include "host/meeting_page/web_engine_meeting_page.h"

#include <QObject>

namespace QtWebEngineCore {
// The engine's own set-up of the OpenGL context it shares with Qt (exported by QtWebEngineCore, not
// in its public headers). Linked into a program, the engine runs it before the application object
// exists; loaded later, it only warns, and its first page then dereferences a null context.
void initialize();
} // namespace QtWebEngineCore

class WebEngineMeetingPageModule final : public QObject, public MeetingPageModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioMeetingPageModule_iid)
    Q_INTERFACES(MeetingPageModule)
public:
    std::unique_ptr<MeetingPagePlugin> createPlugin() override
    {
        QtWebEngineCore::initialize();
        return std::make_unique<WebEngineMeetingPagePlugin>();
    }
};

#include "web_engine_module.moc"
