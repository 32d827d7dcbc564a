#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_dialogs.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/connect/home/profile_photo_gate_sheet.h"
#include "app/platform/camera_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/video_chat_flow.h"
#include "packages/core/clock/clock.h"

#include <QPainter>

namespace {

constexpr QSize kConnectPhone(400, 760);

// A camera whose frame looks like a person in a room, so the cover scaling shows.
class GallerySelfieCamera final : public CameraPlugin {
public:
    GallerySelfieCamera()
        : CameraPlugin(QString::fromLatin1(kChannel))
    {
    }
    bool available = true;
    QCoro::Task<bool> start() override
    {
        if (!available)
            co_return false;
        m_frame = QImage(640, 480, QImage::Format_RGB32);
        QPainter p(&m_frame);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wall(0, 0, 0, 480);
        wall.setColorAt(0, QColor(0x5C, 0x6B, 0x7A));
        wall.setColorAt(1, QColor(0x2E, 0x35, 0x3D));
        p.fillRect(m_frame.rect(), wall);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3B, 0x2A, 0x24));
        p.drawEllipse(QPointF(320, 200), 96, 108);
        p.setBrush(QColor(0xC6, 0x8B, 0x6A));
        p.drawEllipse(QPointF(320, 222), 76, 90);
        p.setBrush(QColor(0x2F, 0x4A, 0x6B));
        p.drawEllipse(QPointF(320, 560), 200, 210);
        p.end();
        emit previewFrameChanged();
        co_return true;
    }
    QImage previewFrame() const override { return m_frame; }
    QCoro::Task<std::optional<QByteArray>> capture() override { co_return std::nullopt; }
    void stop() override { m_frame = QImage(); }

private:
    QImage m_frame;
};

ConnectHomeScreenV2* connectTab(bool camera, bool subOptions)
{
    setVideoChatFlowActive(false);
    auto plugin = std::make_unique<GallerySelfieCamera>();
    plugin->available = camera;
    PluginRegistry::instance().registerPlugin(std::move(plugin));
    auto* tab = new ConnectHomeScreenV2(true);
    if (subOptions)
        tab->controller()->selectIntent(QStringLiteral("bible_study"));
    else
        tab->controller()->setSelectedIndex(1);
    return tab;
}

// A navigator holding the tab, with a popup over it.
Navigator* tabWithPopup(bool guidelines)
{
    auto* navigator = new Navigator;
    navigator->resize(kConnectPhone);
    auto* tab = connectTab(true, true);
    navigator->push(tab);
    if (guidelines)
        ConnectHomeDialogs::showGuidelines(tab);
    else
        ProfilePhotoGateSheet::show(tab);
    return navigator;
}

} // namespace

GALLERY_SCREEN("connect-home", kConnectPhone, [] { return connectTab(true, false); });
GALLERY_SCREEN("connect-home-sub-options", kConnectPhone, [] { return connectTab(true, true); });
GALLERY_SCREEN("connect-home-no-camera", kConnectPhone, [] { return connectTab(false, false); });
GALLERY_SCREEN("connect-photo-gate", kConnectPhone, [] { return tabWithPopup(false); });
GALLERY_SCREEN("connect-guidelines", kConnectPhone, [] { return tabWithPopup(true); });
