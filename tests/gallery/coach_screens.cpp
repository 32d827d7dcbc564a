#include "tests/gallery/gallery_registry.h"

#include "app/config/feature_flags.h"
#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The call's video under the coach: a dim gradient like a dark room.
class CoachGalleryBackdrop : public QWidget {
public:
    CoachGalleryBackdrop()
    {
        auto* layout = new QVBoxLayout(this);
        // The cards keep a margin for their shadows: 4 more makes the page's inset of 16.
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(0);
    }
    void add(QWidget* widget) { static_cast<QVBoxLayout*>(layout())->addWidget(widget); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, argb(AppColors::wine));
        gradient.setColorAt(1, argb(AppColors::nearBlack));
        painter.fillRect(rect(), gradient);
    }
};

AIAssistantOverlay* coachGalleryCard(std::optional<CoachTip> tip, int remaining, bool listening = true)
{
    return new AIAssistantOverlay({ .tip = std::move(tip), .tipsRemaining = remaining, .isListening = listening });
}

} // namespace

// The coach's card for each kind of tip (an unknown kind is a plain tip), with the pill grey at
// 3 and 2 left and orange at 1 and 0; a pro user sees no pill.
GALLERY_SCREEN("coach-card-kinds", QSize(400, 760), [] {
    auto* page = new CoachGalleryBackdrop;
    page->add(coachGalleryCard(
        CoachTip { "icebreaker", "Ask Maya what got her into climbing, and what her favourite route is." }, 3));
    page->add(coachGalleryCard(CoachTip { "suggestion", "Slow down a little and let the pauses breathe." }, 2));
    page->add(coachGalleryCard(CoachTip { "emotional", "She lit up talking about her sister. Ask more." }, 1));
    page->add(coachGalleryCard(CoachTip { "tip", "Share a small story of your own." }, 0));
    page->add(coachGalleryCard(CoachTip { "banter", "Keep the joke going: it landed." }, -1));
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    return page;
});

// Before the first tip: listening, and idle with the coach off; then the upgrade card (the paid
// plans shown) and the switch on and off.
GALLERY_SCREEN("coach-card-states", QSize(400, 700), [] {
    auto* page = new CoachGalleryBackdrop;
    page->add(coachGalleryCard(std::nullopt, 4, true));
    page->add(coachGalleryCard(std::nullopt, 1, false));
    FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
    page->add(new AIAssistantOverlay({ .tipsRemaining = 0, .showUpgradePrompt = true }));
    FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui"));
    auto* switches = new QWidget;
    auto* row = new QHBoxLayout(switches);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(16);
    row->addWidget(new AIAssistantButton(true, {}));
    row->addWidget(new AIAssistantButton(false, {}));
    row->addStretch(1);
    page->add(switches);
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    return page;
});
