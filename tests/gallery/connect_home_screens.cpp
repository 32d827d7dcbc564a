/*
 * Builds the connect tab, with the popups and sheets that open over it, mostly at phone size.
 * connectTab is the base of nearly all the entries: it registers a camera that paints its own
 * picture, creates the screen and then picks an intent through the controller. The popup and sheet
 * builders push that tab on a Navigator before they open anything, because the show calls find
 * their place from the tab. The video chat flag and the plugin registry are global, so connectTab
 * sets both again for each screen.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/core/navigation/navigator.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_dialogs.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/connect/home/connect_verse.h"
#include "app/features/connect/home/how_it_works_sheet.h"
#include "app/features/connect/home/language_picker_screen.h"
#include "app/features/connect/home/match_mode_sheet.h"
#include "app/features/connect/home/match_preferences_flow.h"
#include "app/features/connect/home/match_preferences_sheet.h"
#include "app/features/connect/home/profile_photo_gate_sheet.h"
#include "app/features/connect/home/verse_explain_sheet.h"
#include "app/platform/camera_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/utils/matching_preferences.h"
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
    // When false, start() reports failure and draws nothing. It has to be set before the plugin is
    // moved into the registry.
    bool available = true;
    QCoro::Task<bool> start() override
    {
        if (!available)
            co_return false;
        // The frame is wider than it is high, while the page is tall. Scaled to cover a whole 400
        // by 760 page it would grow by 760 / 480, to about 1013 wide, and lose some 613 of that at
        // the sides.
        m_frame = QImage(640, 480, QImage::Format_RGB32);
        QPainter p(&m_frame);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wall(0, 0, 0, 480);
        wall.setColorAt(0, QColor(0x5C, 0x6B, 0x7A));
        wall.setColorAt(1, QColor(0x2E, 0x35, 0x3D));
        p.fillRect(m_frame.rect(), wall);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3B, 0x2A, 0x24));
        // The ellipses are given by centre and radii, and the order matters: the face is drawn
        // over this one. The dark shape starts at y 92 (200 - 108) and the face at 132 (222 - 90),
        // which leaves a band of 40 as hair.
        p.drawEllipse(QPointF(320, 200), 96, 108);
        p.setBrush(QColor(0xC6, 0x8B, 0x6A));
        p.drawEllipse(QPointF(320, 222), 76, 90);
        p.setBrush(QColor(0x2F, 0x4A, 0x6B));
        // The centre lies below the frame's bottom edge at 480, so only the upper arc, from y 350
        // down, shows as shoulders.
        p.drawEllipse(QPointF(320, 560), 200, 210);
        // Painting ends before the signal goes out, so a slot that calls previewFrame() at once
        // gets the finished picture.
        p.end();
        emit previewFrameChanged();
        co_return true;
    }
    QImage previewFrame() const override { return m_frame; }
    QCoro::Task<std::optional<QByteArray>> capture() override { co_return std::nullopt; }
    // Drops the picture, so previewFrame() returns a null image until the next start().
    void stop() override { m_frame = QImage(); }

private:
    QImage m_frame;
};

ConnectHomeScreenV2* connectTab(bool camera, bool subOptions)
{
    // The flag outlives a single screen, so it is cleared here in case an earlier one left it set.
    setVideoChatFlowActive(false);
    auto plugin = std::make_unique<GallerySelfieCamera>();
    plugin->available = camera;
    // Registered before the screen is created, so the screen finds this camera and not one left by
    // the previous entry. The local pointer is empty after the move.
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

// Without an id the rest of the verse is the same, so the entries with and without one differ only
// in what the tab does about the id.
BibleVerse galleryVerse(bool withId)
{
    BibleVerse verse;
    verse.reference = QStringLiteral("Philippians 4:6-7");
    verse.text = QStringLiteral("Do not be anxious about anything, but in every situation, by prayer and petition, "
                                "with thanksgiving, present your requests to God.");
    verse.reason = QStringLiteral("You mentioned feeling worried about your new job this week.");
    verse.isPersonalized = true;
    if (withId)
        verse.verseId = QStringLiteral("verse-phil-4-6");
    return verse;
}

// The tab with a personalised verse in its top bar.
ConnectHomeScreenV2* tabWithVerse(bool withId, const char* feedback)
{
    auto* tab = connectTab(true, false);
    // The verse goes in before the feedback, which applies to the verse being shown. A null
    // feedback leaves it unrated.
    tab->verse()->setVerse(galleryVerse(withId));
    if (feedback)
        tab->verse()->onVerseFeedback(QString::fromLatin1(feedback));
    return tab;
}

enum class ConnectSheet { matchMode, howItWorks, verse, preferences, preferencesEdited };

Navigator* tabWithSheet(ConnectSheet which)
{
    auto* navigator = new Navigator;
    navigator->resize(kConnectPhone);
    // Only the match mode sheet needs an intent with sub-options under it. connectTab selects
    // bible_study for that, and the lines below change it to make_friends before the sheet opens.
    const bool subOptions = which == ConnectSheet::matchMode;
    auto* tab = connectTab(true, subOptions);
    if (subOptions)
        tab->controller()->selectIntent(QStringLiteral("make_friends"));
    navigator->push(tab);
    switch (which) {
    case ConnectSheet::matchMode:
        MatchModeSheet::show(tab);
        break;
    case ConnectSheet::howItWorks:
        HowItWorksSheet::show(tab);
        break;
    case ConnectSheet::verse: {
        const BibleVerse verse = galleryVerse(false);
        ConnectSheetFrame::show(tab, new VerseExplainSheet(verse, {}, std::nullopt), QStringLiteral("verse"));
        break;
    }
    case ConnectSheet::preferences:
        MatchPreferencesFlow::showPreferencesSheet(tab, tab->controller());
        break;
    case ConnectSheet::preferencesEdited: {
        ConnectHomeController* c = tab->controller();
        // The edits are made on the controller before the sheet is constructed from it, so the
        // sheet starts out with the changed values.
        c->setLocalPin(40.7128, -74.006, QStringLiteral("Brooklyn, NY"), 15);
        c->setAgeRange(30, 31);
        c->setPreferredLanguage(QStringLiteral("korean"));
        c->setUserGender(QString());
        // Created by hand instead of through MatchPreferencesFlow, because the sheet itself is
        // needed to choose a gender preference before it is shown.
        auto* sheet = new MatchPreferencesSheet(c);
        sheet->chooseGenderPreference(QStringLiteral("more_women"));
        ConnectSheetFrame::show(tab, sheet, QStringLiteral("prefs"));
        break;
    }
    }
    return navigator;
}

} // namespace

GALLERY_SCREEN("connect-home", kConnectPhone, [] { return connectTab(true, false); });
GALLERY_SCREEN("connect-home-sub-options", kConnectPhone, [] { return connectTab(true, true); });
GALLERY_SCREEN("connect-home-no-camera", kConnectPhone, [] { return connectTab(false, false); });
GALLERY_SCREEN("connect-photo-gate", kConnectPhone, [] { return tabWithPopup(false); });
GALLERY_SCREEN("connect-guidelines", kConnectPhone, [] { return tabWithPopup(true); });
GALLERY_SCREEN("connect-guidelines-window", kGalleryWindow, [] {
    Navigator* navigator = tabWithPopup(true);
    // The popup was opened at phone size, so this resize also shows whether the tab and the dialog
    // follow the navigator to the larger window.
    navigator->resize(kGalleryWindow);
    return navigator;
});
GALLERY_SCREEN("connect-verse-actions", kConnectPhone, [] { return tabWithVerse(true, nullptr); });
GALLERY_SCREEN("connect-verse-helpful", kConnectPhone, [] { return tabWithVerse(true, "helpful"); });
GALLERY_SCREEN("connect-verse-no-id", kConnectPhone, [] { return tabWithVerse(false, nullptr); });
GALLERY_SCREEN("connect-match-mode-sheet", kConnectPhone, [] { return tabWithSheet(ConnectSheet::matchMode); });
GALLERY_SCREEN("connect-how-it-works", kConnectPhone, [] { return tabWithSheet(ConnectSheet::howItWorks); });
GALLERY_SCREEN("connect-verse-explain", kConnectPhone, [] { return tabWithSheet(ConnectSheet::verse); });
GALLERY_SCREEN("connect-preferences", kConnectPhone, [] { return tabWithSheet(ConnectSheet::preferences); });
GALLERY_SCREEN(
    "connect-preferences-edited", kConnectPhone, [] { return tabWithSheet(ConnectSheet::preferencesEdited); });
GALLERY_SCREEN("connect-language-picker", kConnectPhone,
    [] { return new LanguagePickerScreen(QStringLiteral("swedish"), [](const QString&) {}); });
