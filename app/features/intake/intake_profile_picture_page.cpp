/*
 * Shows the photo step of the intake and carries a picked image through to its upload. The page
 * starts on a spinner while a stored photo address is looked up: if one is found, the step moves
 * on by itself, otherwise the content appears. A tap opens the source sheet, whose entries dismiss
 * it and start takePhoto() or pickImage(); both end in upload(), which moves the wizard on after
 * success. The page's flags and picked image are the shared state, and refresh() copies them into
 * the widgets, so it has to follow a change to them. The coroutines hold a QPointer to the page,
 * since it may be destroyed while they wait.
 */
#include "app/features/intake/intake_profile_picture_page.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/intake/intake_icons.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/molecules/feedback/focus_ring.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// Height of the sheet's panel in pixels. The panel is placed by hand and does not grow with its
// content, so another entry needs a larger value: each entry takes at least 64 (a 48 pixel icon
// square plus margins of 8 above and below).
constexpr int kSheetPanelHeight = 268;

void photoPageLog(const QString& line)
{
    // noquote() keeps QDebug from putting quotes and escapes around the string.
    qDebug().noquote() << "[IntakeProfilePicture] " + line;
}

// A picked file made ready to upload: at most 800 pixels on a side, JPEG at quality 85.
// One entry of the source sheet: an icon in a tinted rounded square, a title and a subtitle.
class SourceEntry : public QWidget {
public:
    SourceEntry(const IntakeStyle& style, IntakeGlyph glyph, const QString& title, const QString& subtitle,
        std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(14);
        // The square is 48 wide with margins of 12 on each side, which leaves exactly the 24
        // pixels of the glyph.
        auto* square = new QWidget;
        square->setFixedSize(48, 48);
        square->setObjectName(QStringLiteral("sourceIcon"));
        // The rule is tied to the object name so that the tint and the rounding stay on the square
        // and do not cascade to the glyph inside it.
        square->setStyleSheet(
            QStringLiteral("#sourceIcon { background: %1; border-radius: 12px; }").arg(cssColor(style.entryIconTint)));
        auto* inSquare = new QHBoxLayout(square);
        inSquare->setContentsMargins(12, 12, 12, 12);
        inSquare->addWidget(new IntakeGlyphView(glyph, 24, style.entryIcon));
        row->addWidget(square);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledText(title, style.entryTitle));
        texts->addWidget(new StyledText(subtitle, style.entrySubtitle));
        row->addLayout(texts, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt delivers the release to the widget that was pressed, even when the pointer has left
        // it. The bounds test therefore lets the user cancel by dragging off the entry before
        // letting go.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Builds the spinner and the content in one column; refresh() shows one of them, and the layout
// gives a hidden widget no room. The calls at the end come last because refresh() uses the
// spinner, content, avatar, caption and main button without null checks, so these must exist by
// then.
IntakeProfilePicturePage::IntakeProfilePicturePage(IntakePageActions actions, QWidget* parent)
    : IntakeMagentaPage(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("intakeProfilePicturePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* spinner = new CircularProgressIndicator(m_style.onPage, 3.0, 32.0);
    m_spinner = spinner;
    column->addWidget(spinner, 1, Qt::AlignCenter);

    m_content = new QWidget;
    auto* inContent = new QVBoxLayout(m_content);
    inContent->setContentsMargins(0, 0, 0, 24);
    inContent->setSpacing(0);
    inContent->addWidget(
        new IntakePageHeader(m_style, QStringLiteral("Add a Profile Photo"), m_actions.index, m_actions.total,
            m_actions.back, m_actions.skip, QStringLiteral("Skip for Now"), IntakePageHeader::SkipLook::text));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(m_style.sidePadding, 12, m_style.sidePadding, 0);
    body->setSpacing(16);
    auto* info = new IntakeFrostCard(m_style);
    auto* inInfo = new QVBoxLayout(info);
    inInfo->setContentsMargins(14, 12, 14, 12);
    inInfo->addWidget(IntakePageKit::infoRow(m_style,
        QStringLiteral(
            "Adding a photo helps personalize your experience. You can always change it later in settings.")));
    body->addWidget(info);
    body->addStretch(1);
    // The avatar is not disabled during an upload, so the tap is dropped here.
    // showImageSourceDialog() tests the same flag for its other callers.
    m_avatar = new IntakeAvatar(m_style, [this] {
        if (!m_uploading)
            showImageSourceDialog();
    });
    m_avatar->setObjectName(QStringLiteral("intakeAvatar"));
    body->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_caption = new StyledText(QStringLiteral("Tap to add your photo"), m_style.avatarCaption);
    m_caption->setObjectName(QStringLiteral("intakeAvatarCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    body->addWidget(m_caption);
    body->addStretch(1);
    m_mainButton
        = IntakePageKit::primaryButton(m_style, QStringLiteral("Add Photo"), [this] { showImageSourceDialog(); });
    m_mainButton->setObjectName(QStringLiteral("intakeAddPhoto"));
    // The style is read back, changed and set again so that the icon is added while the rest of
    // the primary button's look is kept.
    FilledButton::Style mainLook = m_mainButton->buttonStyle();
    mainLook.icon = IntakeIcons::path(IntakeGlyph::addPhoto);
    mainLook.iconSize = 22;
    m_mainButton->setButtonStyle(mainLook);
    body->addWidget(m_mainButton);
    FilledButton::Style laterLook;
    laterLook.fill = Qt::transparent;
    laterLook.disabledFill = Qt::transparent;
    laterLook.foreground = m_style.laterLabel.color;
    laterLook.disabledForeground = m_style.laterLabel.color;
    laterLook.height = 44;
    laterLook.label = m_style.laterLabel;
    laterLook.fullWidth = true;
    auto* later = new FilledButton(
        QStringLiteral("I'll do this later"),
        [this] {
            // The button is there whether or not a skip action was given. Calling an empty
            // std::function would throw, hence the test.
            if (m_actions.skip)
                m_actions.skip();
        },
        laterLook);
    later->setObjectName(QStringLiteral("intakeLater"));
    body->addWidget(later);
    inContent->addLayout(body, 1);
    column->addWidget(m_content, 1);

    // The sheet is a child of the page but not part of its layout, so that it can lie over the
    // content; resizeEvent() keeps it at the page's size. Each callback dismisses the sheet before
    // it starts its source, so the focus is handed back first. The returned tasks are dropped: a
    // QCoro task starts at once and runs on without its Task object.
    m_sheet = new IntakePhotoSourceSheet(
        IntakeStyle::whiteSheet(),
        [this] {
            m_sheet->dismiss();
            takePhoto();
        },
        [this] {
            m_sheet->dismiss();
            pickImage();
        },
        this);
    refresh();
    checkExistingProfilePicture();
}

IntakeProfilePicturePage::~IntakeProfilePicturePage() = default;

// Decides between leaving the step and showing it. With a stored address it returns while
// m_checking is still true, so the spinner stays until the wizard moves on; otherwise it clears
// the flag and shows the content.
void IntakeProfilePicturePage::checkExistingProfilePicture()
{
    std::optional<QString> stored;
    // A failed read is logged and leaves stored empty, so it counts as having no photo and the
    // step is shown as usual.
    try {
        stored = Preferences::instance().getString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey));
    } catch (...) {
        photoPageLog("Stored photo not read: " + exceptionText(std::current_exception()));
    }
    if (stored && !stored->isEmpty()) {
        // A user with a photo skips the step: the wizard finishes without showing it.
        QPointer<IntakeProfilePicturePage> self = this;
        // Since the constructor runs this check, the timer also ensures that next is called only
        // after construction has finished, not from inside it.
        ClockTimer::singleShot(kExistingPhotoDelayMs, this, [self] {
            if (self && self->m_actions.next)
                self->m_actions.next();
        });
        return;
    }
    m_checking = false;
    refresh();
}

// Brings the widgets in line with m_checking, m_uploading, m_picked and m_uploaded. It changes
// none of these itself, so it can be called again at any time once the widgets exist.
void IntakeProfilePicturePage::refresh()
{
    m_spinner->setVisible(m_checking);
    m_content->setVisible(!m_checking);
    m_avatar->setState(m_picked, m_uploading);
    // A file that QImage cannot decode leaves m_picked null, so a finished upload counts as a
    // photo here too.
    const bool hasPhoto = !m_picked.isNull() || m_uploaded;
    m_caption->setText(hasPhoto ? QStringLiteral("Tap to change photo") : QStringLiteral("Tap to add your photo"));
    m_mainButton->setDisabledFlag(m_uploading);
    m_mainButton->setText(m_picked.isNull() ? QStringLiteral("Add Photo") : QStringLiteral("Change Photo"));
    m_mainButton->update();
}

void IntakeProfilePicturePage::showImageSourceDialog()
{
    // During an upload the request ends here, before the haptic click, so the user gets no
    // feedback for a tap that does nothing.
    if (m_uploading)
        return;
    HapticFeedback::selectionClick();
    m_sheet->open();
}

// Asks the picker plugin for a file and passes it to upload(). Looking up the plugin lies inside
// the try block as well, so a failure there is reported in the same way as a failed pick. An empty
// result ends the call without touching the page's state.
QCoro::Task<> IntakeProfilePicturePage::pickImage()
{
    QPointer<IntakeProfilePicturePage> self = this;
    std::optional<QString> path;
    try {
        const ImagePickOptions options {
            .maxWidth = kPickedImageMaxSide, .maxHeight = kPickedImageMaxSide, .imageQuality = kPickedImageQuality
        };
        path = co_await PluginRegistry::instance()
                   .require<ImagePickerPlugin>(QStringLiteral("pickImage"))
                   .pickImage(options);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        photoPageLog("Picking failed: " + error);
        // The failure may arrive after the page is gone; then it is only logged.
        if (self)
            showSnackBar(QStringLiteral("Error: ") + error, m_style.failedSnack, 4000);
        co_return;
    }
    if (!self || !path)
        co_return;
    co_await upload(*path);
}

QCoro::Task<> IntakeProfilePicturePage::takePhoto()
{
    QPointer<IntakeProfilePicturePage> self = this;
    // The page may be destroyed while the dialog is open, so self is tested before a member is
    // used. The size and quality limits of pickImage() are not applied on this route: the path
    // goes to upload() as the dialog returns it.
    const std::optional<QString> path = co_await MacOSCameraCaptureDialog::show(this);
    if (!self || !path)
        co_return;
    co_await upload(*path);
}

// Shows the image at once, then uploads it. The path is taken by value, so the coroutine's frame
// owns its copy across the awaits. A failure clears m_uploading but keeps m_picked, so the chosen
// image stays on show and the user can try again.
QCoro::Task<> IntakeProfilePicturePage::upload(QString path)
{
    QPointer<IntakeProfilePicturePage> self = this;
    m_picked = QImage(path);
    m_uploading = true;
    HapticFeedback::mediumImpact();
    // Runs before the first await, so that the veil and the disabled button are in place while the
    // user id is fetched.
    refresh();
    // A missing id becomes an empty string, so that missing and empty ids take the same failure
    // path below.
    const QString userId = (co_await UserSession::instance().userId()).value_or(QString());
    if (!self)
        co_return;
    if (userId.isEmpty()) {
        // Signed-in users only reach the intake; without an id nothing is uploaded.
        m_uploading = false;
        refresh();
        showSnackBar(QStringLiteral("Failed to upload photo. Please try again."), m_style.failedSnack, 4000);
        co_return;
    }
    ProfileImageService service;
    const ProfileImageUploadResult result = co_await service.uploadProfileImage(path, userId);
    if (!self)
        co_return;
    // Cleared ahead of the branches because each of them calls refresh(), which then lifts the
    // veil and enables the button whatever the outcome.
    m_uploading = false;
    // Tested before the general failure because this outcome shows the service's own message,
    // while the others get a fixed text.
    if (result.outcome == ProfileImageUploadResult::Outcome::authenticationRequired) {
        refresh();
        showSnackBar(QStringLiteral("Error: ") + result.message, m_style.failedSnack, 4000);
        co_return;
    }
    if (!result.isUploaded()) {
        refresh();
        showSnackBar(QStringLiteral("Failed to upload photo. Please try again."), m_style.failedSnack, 4000);
        co_return;
    }
    m_uploaded = result.address;
    refresh();
    HapticFeedback::heavyImpact();
    showSnackBar(QStringLiteral("Photo uploaded successfully!"), m_style.uploadedSnack, 1000);
    // The wizard moves on after 800 ms, 200 ms before the message's 1000 ms are over. The page may
    // be gone by then, hence the test of self.
    ClockTimer::singleShot(kAfterUploadMs, this, [self] {
        if (self && self->m_actions.next)
            self->m_actions.next();
    });
}

void IntakeProfilePicturePage::showSnackBar(const QString& text, const QColor& background, qint64 durationMs)
{
    IntakePageKit::showSnackBar(this, text, background, durationMs);
}

void IntakeProfilePicturePage::resizeEvent(QResizeEvent* event)
{
    IntakeMagentaPage::resizeEvent(event);
    // The sheet is in no layout, so it has to be given the new size here to go on covering the
    // whole page.
    m_sheet->setGeometry(rect());
}

IntakeAvatar::IntakeAvatar(const IntakeStyle& style, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_onTap(std::move(onTap))
{
    // Room for the pulse to grow.
    const int side = static_cast<int>(std::ceil(m_style.avatarRingSize * 1.06));
    // The widget must hold the ring at its largest scale, 1.05, or the pulse would be cut off at
    // the edges. A ring of 110, for example, gives a side of 117 (116.6 rounded up), while the
    // pulse reaches 115.5.
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    auto* spinner = new CircularProgressIndicator(m_style.onPage, 3.0, 36.0, this);
    spinner->resize(spinner->sizeHint());
    // Centred by hand, as the avatar has no layout; once is enough because its size is fixed.
    spinner->move((side - spinner->width()) / 2, (side - spinner->height()) / 2);
    spinner->hide();
    m_veilSpinner = spinner;
    m_pulse = new ClockTimer(this);
    // About 30 repaints a second. The timer only asks for a repaint, and paintEvent() takes the
    // scale from the clock, so late ticks make the pulse coarser but not slower.
    m_pulse->setInterval(33);
    connect(m_pulse, &ClockTimer::timeout, this, qOverload<>(&QWidget::update));
    m_pulse->start();
}

void IntakeAvatar::setState(const QImage& photo, bool uploading)
{
    m_photo = photo;
    m_uploading = uploading;
    m_veilSpinner->setVisible(uploading);
    // Only the avatar without a photo pulses, so the timer is stopped with one to avoid needless
    // repaints.
    if (m_photo.isNull())
        m_pulse->start();
    else
        m_pulse->stop();
    update();
}

void IntakeAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double scale = 1.0;
    if (m_photo.isNull()) {
        // The phase runs from 0 to 2 over two pulse lengths, and t folds it into a rise and a
        // fall. At 1500 ms t is 1 and the scale 1.05; at 2250 ms the phase is 1.5, t and eased are
        // 0.5 and the scale is 1.025; at 3000 ms it starts again from 1.0. The cosine slows the
        // movement at both ends, so the turns are smooth.
        const double phase
            = static_cast<double>(Clock::instance().monotonicMs() % (2 * IntakeProfilePicturePage::kPulseMs))
            / IntakeProfilePicturePage::kPulseMs;
        const double t = phase <= 1.0 ? phase : 2.0 - phase;
        const double eased = 0.5 - 0.5 * std::cos(t * std::numbers::pi);
        scale = 1.0 + 0.05 * eased;
    }
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre before scaling makes the avatar grow around its middle; the
    // drawing below uses coordinates relative to that point.
    painter.translate(centre);
    painter.scale(scale, scale);
    const double ring = m_style.avatarRingSize / 2.0;
    const double radius = m_style.avatarSize / 2.0;
    painter.setPen(QPen(m_style.avatarRing, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 pixel pen is centred on the outline, so a radius smaller by 1 puts its outer edge
    // exactly at the ring's size.
    painter.drawEllipse(QPointF(0, 0), ring - 1, ring - 1);
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), radius, radius);
    painter.fillPath(circle, m_style.avatarFill);
    if (!m_photo.isNull()) {
        painter.save();
        painter.setClipPath(circle);
        // The photo is scaled to cover the circle, and the clip cuts off the rest. With an avatar
        // size of 120, an 800 x 600 photo becomes 160 x 120 and loses 20 on the left and right.
        const QSize filled
            = m_photo.size().scaled(QSize(m_style.avatarSize, m_style.avatarSize), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(-filled.width() / 2.0, -filled.height() / 2.0, filled.width(), filled.height()), m_photo);
        painter.restore();
    } else {
        MaterialIcons::paint(painter, QRectF(-radius * 0.5, -radius * 0.5, radius, radius),
            MaterialIcon::person_outline, m_style.onPageDim);
    }
    // The veil takes the badge's place during an upload; its spinner is a child widget and so is
    // drawn above this painting.
    if (m_uploading) {
        painter.fillPath(circle, m_style.avatarVeil);
    } else if (m_photo.isNull()) {
        const double badge = 44;
        // 0.7 of the radius both right and down is about 0.99 of it along the diagonal, so the
        // badge sits almost on the circle's edge. With a radius of 60 its centre is at (42, 42).
        const QPointF at(radius * 0.7, radius * 0.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.badgeFill);
        painter.drawEllipse(at, badge / 2, badge / 2);
        IntakeIcons::paint(painter, QRectF(at.x() - 12, at.y() - 12, 24, 24), IntakeGlyph::camera, m_style.badgeIcon);
    }
}

void IntakeAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

IntakePhotoSourceSheet::IntakePhotoSourceSheet(
    const IntakeStyle& style, std::function<void()> onCamera, std::function<void()> onFile, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("intakePhotoSourceSheet"));
    // It holds the focus for its Escape only.
    FocusRing::setRingless(this);
    m_panel = new QWidget(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 12, 24, 28);
    column->setSpacing(8);
    auto* handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setStyleSheet(
        QStringLiteral("#sheetHandle { background: %1; border-radius: 2px; }").arg(cssColor(style.sheetHandle)));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(new StyledText(QStringLiteral("Add Profile Photo"), style.sheetTitle));
    column->addSpacing(4);
    // The entries own the callbacks and do not close the sheet themselves; whoever supplies a
    // callback has to call dismiss().
    auto* camera = new SourceEntry(style, IntakeGlyph::camera, QStringLiteral("Take Photo"),
        QStringLiteral("Use your camera"), std::move(onCamera));
    camera->setObjectName(QStringLiteral("sourceTakePhoto"));
    column->addWidget(camera);
    auto* file = new SourceEntry(style, IntakeGlyph::photoLibrary, QStringLiteral("Choose a Photo"),
        QStringLiteral("Select a file from Finder"), std::move(onFile));
    file->setObjectName(QStringLiteral("sourceChoosePhoto"));
    column->addWidget(file);
    column->addStretch(1);
    // Hidden explicitly, because Qt would otherwise show this child together with its parent.
    hide();
}

// Covers the parent, rises above its siblings and takes the focus. It is shown first, as a hidden
// widget cannot hold the keyboard focus.
void IntakePhotoSourceSheet::open()
{
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // If the sheet already has the focus, the widget remembered earlier is kept; otherwise a
    // second open() would make the sheet its own return target.
    if (QWidget* focus = window()->focusWidget(); focus != this)
        m_focusBefore = focus;
    setFocus(Qt::PopupFocusReason);
}

void IntakePhotoSourceSheet::dismiss()
{
    // Read before hide(), which takes the focus away. The focus is handed back only if the sheet
    // still had it, so a widget that has gained it meanwhile keeps it. The remembered widget may
    // have been deleted, which empties the QPointer, or hidden.
    const bool hadFocus = hasFocus();
    hide();
    if (hadFocus && m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::PopupFocusReason);
    m_focusBefore = nullptr;
}

void IntakePhotoSourceSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Repeats from a held key do not close the sheet, but they are accepted like the first press,
    // so the parent does not receive them.
    if (!event->isAutoRepeat())
        dismiss();
    event->accept();
}

bool IntakePhotoSourceSheet::focusNextPrevChild(bool)
{
    // Tab stays with the sheet, which holds the focus itself (its entries take none): the page
    // behind it is out of reach while it is open.
    return true;
}

void IntakePhotoSourceSheet::mousePressEvent(QMouseEvent* event)
{
    // Taken here, a click on the panel (its title, handle or margins) or on the barrier reaches
    // nothing behind the sheet, which would take its focus and so its Escape.
    event->accept();
}

void IntakePhotoSourceSheet::resizeEvent(QResizeEvent*)
{
    // Pins the panel to the bottom edge: in a sheet 700 high it starts at 432 and ends at 700.
    m_panel->setGeometry(0, height() - kSheetPanelHeight, width(), kSheetPanelHeight);
}

// Paints the barrier and the panel's background, as the panel widget draws none itself. The
// rounded rectangle reaches one corner radius below the sheet, where it is cut off, so only the
// top corners look round.
void IntakePhotoSourceSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), argb(AppColors::barrier));
    const QRectF panel(m_panel->geometry());
    QPainterPath path;
    const double r = m_style.sheetRadius;
    path.addRoundedRect(panel.adjusted(0, 0, 0, r), r, r);
    painter.fillPath(path, m_style.sheetFill);
}

void IntakePhotoSourceSheet::mouseReleaseEvent(QMouseEvent* event)
{
    // A release on the panel's bare parts is passed up to the sheet by Qt, so its position has to
    // be tested; only one on the barrier closes the sheet. An entry handles its own release, which
    // does not get here.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}
