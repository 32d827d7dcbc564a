/*
 * Shows a bottom sheet that obtains a profile photo and uploads it. show() pushes the sheet and
 * waits for its result, while the two buttons start takePhoto or pickFromGallery, which both hand
 * a file path to uploadFile. m_isUploading decides whether the buttons or the spinner are visible
 * and turns away new picks during an upload. The work runs in coroutines that the sheet may not
 * outlive, so each one holds a QPointer to it and checks that after a wait before touching
 * members.
 */
#include "app/features/connect/home/profile_photo_gate_sheet.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/exception_text.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

void photoGateLog(const QString& message)
{
    qDebug().noquote() << "[ProfilePhotoGate]" << message;
}

// "Choose from Gallery": a clear button with a white rim.
class PhotoGateOutlinedButton : public FilledButton {
public:
    using FilledButton::FilledButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first so that the rim lies on top of its fill.
        FilledButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ConnectHomeStyle::standard().outline, 1.5));
        p.setBrush(Qt::NoBrush);
        const double radius = buttonStyle().radius;
        // The inset is half the 1.5 px pen width, which keeps the whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
};

// Builds the style of both buttons: filled with the videocam icon when primary, transparent with
// outline-coloured text otherwise. The disabled colours equal the enabled ones, so disabling a
// button does not change its colours.
FilledButton::Style photoGateButton(bool primary)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    FilledButton::Style style;
    style.fill = primary ? s.primaryFill : QColor(Qt::transparent);
    style.disabledFill = style.fill;
    style.foreground = primary ? s.primaryText : s.outline;
    style.disabledForeground = style.foreground;
    style.height = s.buttonHeight;
    style.radius = 14;
    style.label = s.buttonLabel.withColor(style.foreground);
    style.fullWidth = true;
    style.haptic = true;
    if (primary) {
        style.icon = MaterialIcons::path(MaterialIcon::videocam);
        style.iconSize = 20;
    }
    return style;
}

} // namespace

ProfilePhotoGateSheet::ProfilePhotoGateSheet(QWidget* parent)
    : QWidget(parent)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 44, 24, 16 + 16);
    column->setSpacing(12);
    auto* icon = new MaterialIconView(MaterialIcon::videocam, 40, s.title.color, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new StyledText(QStringLiteral("Add a profile photo to start matching"), s.sheetTitle, this);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    m_takePhoto = new FilledButton(
        QStringLiteral("Take Photo"), [this] { takePhoto(); }, photoGateButton(true), this);
    m_gallery = new PhotoGateOutlinedButton(
        QStringLiteral("Choose from Gallery"), [this] { pickFromGallery(); }, photoGateButton(false), this);
    m_spinner = new CircularProgressIndicator(s.spinner, 3.0, 36.0, this);
    column->addWidget(m_takePhoto);
    column->addWidget(m_gallery);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    // Sets the starting visibility, and must come after the buttons and the spinner exist because
    // it dereferences all three.
    setUploading(false);
}

QSize ProfilePhotoGateSheet::sizeHint() const
{
    // The height follows the layout, which skips hidden widgets, so the hint differs between the
    // button state and the spinner state.
    return QSize(480, layout()->sizeHint().height());
}

QCoro::Task<bool> ProfilePhotoGateSheet::show(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    // Without a navigator there is nowhere to show the sheet, which counts as no photo.
    if (!navigator)
        co_return false;
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    options.barrierColor = ConnectHomeStyle::standard().sheetBarrier;
    const QVariant result = co_await navigator->pushPopup(new ProfilePhotoGateSheet, options);
    // A sheet closed without a value yields an invalid QVariant, read as false; only the pop(true)
    // in uploadFile gives true.
    co_return result.isValid() && result.toBool();
}

void ProfilePhotoGateSheet::setUploading(bool uploading)
{
    m_isUploading = uploading;
    m_takePhoto->setVisible(!uploading);
    m_gallery->setVisible(!uploading);
    m_spinner->setVisible(uploading);
}

void ProfilePhotoGateSheet::showSnackBar(const QString& text)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // With no messenger above the sheet, the text goes to the log instead of being lost.
    if (!messenger) {
        photoGateLog("Snack bar: " + text);
        return;
    }
    // A new failure replaces the snack bar still on screen.
    messenger->hideCurrentSnackBar();
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = text;
    snackBar.backgroundColor = ConnectHomeStyle::standard().snackFailure;
    snackBar.textColor = ConnectHomeStyle::standard().snackText;
    snackBar.durationMs = kSnackBarMs;
    messenger->showSnackBar(snackBar);
}

QCoro::Task<> ProfilePhotoGateSheet::takePhoto()
{
    if (m_isUploading)
        co_return;
    // The sheet can be destroyed while the camera dialog is open; the pointer then becomes null
    // and the captured path is dropped.
    QPointer<ProfilePhotoGateSheet> self(this);
    const std::optional<QString> path = co_await MacOSCameraCaptureDialog::show(this);
    if (self && path)
        co_await uploadFile(*path);
}

QCoro::Task<> ProfilePhotoGateSheet::pickFromGallery()
{
    if (m_isUploading)
        co_return;
    QPointer<ProfilePhotoGateSheet> self(this);
    // Declared outside the try block because the upload below it needs the path after picking has
    // succeeded.
    std::optional<QString> path;
    try {
        const ImagePickOptions options { .maxWidth = kMaxSide, .maxHeight = kMaxSide, .imageQuality = kQuality };
        path = co_await PluginRegistry::instance()
                   .require<ImagePickerPlugin>(QStringLiteral("pickImage"))
                   .pickImage(options);
        if (!self || !path)
            co_return; // cancelled: the sheet stays
    } catch (...) {
        // Covers a failure to get the plugin as well as one in the picker itself. The log line
        // needs no sheet, but the buttons and the snack bar do, hence the check after it.
        photoGateLog("Error uploading profile photo: " + exceptionText(std::current_exception()));
        if (self) {
            setUploading(false);
            showSnackBar(QStringLiteral("Something went wrong. Try again."));
        }
        co_return;
    }
    // Reached only with a live sheet and a path, since the other outcomes have returned above. It
    // lies outside the try block, so exceptions from the upload are not caught here.
    co_await uploadFile(*path);
}

// Uploads the file for the signed-in user and closes the sheet on success. The path is taken by
// value so that the coroutine keeps its own copy across the waits. Each failure return with a live
// sheet first calls setUploading(false), or the spinner would stay and the buttons remain hidden.
QCoro::Task<> ProfilePhotoGateSheet::uploadFile(QString path)
{
    QPointer<ProfilePhotoGateSheet> self(this);
    setUploading(true);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    // A missing or empty user id brings the buttons back without a snack bar.
    if (!userId || userId->isEmpty()) {
        setUploading(false);
        co_return;
    }
    ProfileImageService service;
    const ProfileImageUploadResult result = co_await service.uploadProfileImage(path, *userId);
    if (!self)
        co_return;
    // Handled apart from other failures: the service's message goes to the log, and the user sees
    // the general wording.
    if (result.outcome == ProfileImageUploadResult::Outcome::authenticationRequired) {
        photoGateLog("Error uploading profile photo: " + result.message);
        setUploading(false);
        showSnackBar(QStringLiteral("Something went wrong. Try again."));
        co_return;
    }
    // Any address counts, the one of a photo kept on this machine after its inline upload too.
    if (result.isUploaded() && !result.address.isEmpty()) {
        // The value travels through the navigator to the wait in show(). The uploading state is
        // left on, so the buttons do not reappear as the sheet closes.
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop(true);
        co_return;
    }
    // Also reached when the upload reports success but gives an empty address.
    setUploading(false);
    showSnackBar(QStringLiteral("Failed to upload photo. Try again."));
}

void ProfilePhotoGateSheet::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const double r = s.sheetRadius;
    // The panel extends one radius below the widget, so its lower rounded corners are clipped away
    // and only the top ones show.
    panel.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    p.fillPath(panel, s.sheetPanel);
    p.setPen(Qt::NoPen);
    p.setBrush(s.sheetHandle);
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, 12, 40, 4), 2, 2);
}
