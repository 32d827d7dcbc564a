// The profile editor's flows behind its buttons: the bio suggestions with their three sheets, and
// the photo sheet with the library, the camera and the removal.
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/intake/intake_icons.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/profile/profile_edit_style.h"
#include "app/features/profile/profile_edit_views.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/widgets/bottom_sheet_frame.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Used by choosePhoto as both the width and the height limit of the picker; takePhoto passes no
// such limits.
constexpr int kPhotoMaxSide = 800;
constexpr int kPhotoQuality = 85;

// With noquote the message is printed as it is; otherwise qDebug would put a QString in quotation
// marks and escape its special characters.
void profileFlowLog(const QString& message)
{
    qDebug().noquote() << "[ProfileEditScreen]" << message;
}

// A tappable box of the sheets: a tinted rounded panel around its content.
class SheetTile : public QWidget {
public:
    // An empty onTap makes a plain panel: no hand cursor and no reaction to a click.
    // showBioDiffSheet uses it that way for its text boxes, while the other sheets pass a function
    // that closes the sheet with a result.
    SheetTile(const QColor& fill, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
    // A tap counts on release, and only if the pointer is still inside, so pressing and then
    // sliding off cancels it. Nothing may follow the call of m_onTap, as it closes the sheet and
    // this tile may go with it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A drag that closed the sheet ends here too, once the sheet is gone: that is no tap.
        if (m_onTap && isVisible() && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    QColor m_fill;
    std::function<void()> m_onTap;
};

// An option's 1-based number in a small magenta circle.
class BioOptionNumber : public QWidget {
public:
    // The number is shown as given, so the caller adds the 1: showBioOptionsSheet passes i + 1 for
    // its zero-based index i.
    BioOptionNumber(int number, QWidget* parent)
        : QWidget(parent)
        , m_number(QString::number(number))
    {
        setObjectName(QStringLiteral("bioOptionNumber"));
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ProfileEditStyle& s = ProfileEditStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.numberFill);
        p.drawEllipse(QRectF(rect()));
        p.setFont(s.chip.font());
        p.setPen(s.numberText);
        p.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

// One row of the photo sheet: an icon and a label.
class PhotoSheetEntry : public SheetTile {
public:
    // The icon is passed as a painting function, so one row class serves glyphs from both
    // IntakeIcons and MaterialIcons. The fill is transparent, which leaves just the icon and the
    // label to be seen.
    PhotoSheetEntry(std::function<void(QPainter&, const QRectF&)> icon, const QString& label, const TextStyle& style,
        std::function<void()> onTap, QWidget* parent)
        : SheetTile(Qt::transparent, std::move(onTap), parent)
        , m_icon(std::move(icon))
    {
        setFixedHeight(52);
        auto* row = new QHBoxLayout(this);
        // The label starts 48 pixels in to clear the icon that paintEvent draws: 10 of margin plus
        // 24 of icon end at 34, which leaves a gap of 14.
        row->setContentsMargins(48, 0, 8, 0);
        row->addWidget(new StyledText(label, style, this), 1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base call comes first and has to return before the next line: its painter ends with
        // it, and two painters must not be active on one widget. It also keeps the icon above the
        // panel.
        SheetTile::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The icon is centred by hand, since it is no widget in the row's layout: at the fixed
        // height of 52 its top is at (52 - 24) / 2 = 14.
        m_icon(p, QRectF(10, (height() - 24) / 2.0, 24, 24));
    }

private:
    std::function<void(QPainter&, const QRectF&)> m_icon;
};

// Call this once for a sheet, as a widget can hold just one layout. The spacing of 12 is a default
// that the caller may change afterwards, as openPhotoSheet does with 4.
QVBoxLayout* profileSheetColumn(ProfileSheet* sheet)
{
    auto* layout = new QVBoxLayout(sheet->body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

StyledText* profileSheetText(
    const QString& text, const TextStyle& style, QWidget* parent, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new StyledText(text, style, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    return label;
}

} // namespace

// Asks the controller for suggestions and turns the answer into a sheet or a snack bar. A second
// call while one is running returns at once, so two answers cannot open two sheets over each
// other.
QCoro::Task<> ProfileEditScreen::generateBio()
{
    if (m_controller->generatingBio())
        co_return;
    // The screen can be closed while the request runs. The pointer turns null in that case, and it
    // must be tested after the wait before a member is touched; the later flows follow the same
    // pattern.
    QPointer<ProfileEditScreen> self(this);
    const BioSuggestion suggestion = co_await m_controller->generateBio();
    if (!self)
        co_return;
    switch (suggestion.kind) {
    case BioSuggestion::Kind::notEnoughData:
        co_await showNotEnoughDataSheet(suggestion.callsNeeded);
        break;
    case BioSuggestion::Kind::options:
        co_await showBioOptionsSheet(suggestion.options);
        break;
    case BioSuggestion::Kind::failed:
        showSnackBar(QStringLiteral("Could not generate bio. Please try again."),
            ProfileEditStyle::standard().snackBioFailure, 4000);
        break;
    // No sheet and no message: this kind ends the flow silently.
    case BioSuggestion::Kind::none:
        break;
    }
}

// Purely informative: the sheet's result is dropped, so it makes no difference whether it was
// closed by the button or in another way.
QCoro::Task<> ProfileEditScreen::showNotEnoughDataSheet(int callsNeeded)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    auto* sheet = new ProfileSheet;
    sheet->setObjectName(QStringLiteral("notEnoughDataSheet"));
    QVBoxLayout* column = profileSheetColumn(sheet);
    auto* icon = new MaterialIconView(MaterialIcon::videocam, 40, s.accent, sheet->body());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(
        profileSheetText(QStringLiteral("A few more conversations"), s.sheetTitle, sheet->body(), Qt::AlignHCenter));
    column->addWidget(profileSheetText(
        ProfileEditController::notEnoughDataText(callsNeeded), s.sheetLine, sheet->body(), Qt::AlignHCenter));
    column->addSpacing(8);
    column->addWidget(new FilledButton(
        QStringLiteral("Got it"), [sheet] { BottomSheetFrame::close(sheet); },
        profileButtonStyle(s.accent, s.snackText), sheet->body()));
    co_await BottomSheetFrame::show(this, sheet, QStringLiteral("notEnoughDataSheet"));
}

// The list is taken by value because a coroutine keeps its parameters in its own frame. A
// reference could point to a list that is gone by the time the sheet closes and the chosen entry
// is read.
QCoro::Task<> ProfileEditScreen::showBioOptionsSheet(QStringList options)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPointer<ProfileEditScreen> self(this);
    // Read before the sheet opens and handed on to the comparison. Trimming turns a bio of blanks
    // into an empty one, for which showBioDiffSheet leaves out the "Current" box.
    const QString currentBio = m_controller->bio().trimmed();
    auto* sheet = new ProfileSheet;
    sheet->setObjectName(QStringLiteral("bioOptionsSheet"));
    QVBoxLayout* column = profileSheetColumn(sheet);
    column->addWidget(profileSheetText(QStringLiteral("Pick a bio"), s.sheetTitle, sheet->body()));
    column->addWidget(
        profileSheetText(QStringLiteral("Based on your conversations and profile"), s.sheetLine, sheet->body()));
    for (int i = 0; i < options.size(); ++i) {
        // The index is captured by value, so every tile keeps its own. The result is zero-based
        // while the circle and the object name count from 1: the tile "bioOption2" closes the
        // sheet with 1, which picks options[1].
        auto* tile = new SheetTile(
            s.optionFill, [sheet, i] { BottomSheetFrame::close(sheet, i); }, sheet->body());
        tile->setObjectName(QStringLiteral("bioOption%1").arg(i + 1));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new BioOptionNumber(i + 1, tile), 0, Qt::AlignTop);
        row->addWidget(profileSheetText(options[i], s.sheetBody, tile), 1);
        column->addWidget(tile);
    }
    const QVariant chosen = co_await BottomSheetFrame::show(this, sheet, QStringLiteral("bioOptionsSheet"));
    // Validity has to be tested before toInt: an invalid QVariant also converts to 0, and a sheet
    // closed without a choice would then count as the first option.
    if (!self || !chosen.isValid())
        co_return;
    // value() gives an empty string for an index outside the list, where operator[] would be out
    // of bounds.
    co_await showBioDiffSheet(currentBio, options.value(chosen.toInt()));
}

// Shows the present and the suggested bio one above the other and changes the field only after a
// yes. Both texts are parameters by value, since the suggestion is needed again after the wait.
QCoro::Task<> ProfileEditScreen::showBioDiffSheet(QString currentBio, QString suggestion)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPointer<ProfileEditScreen> self(this);
    auto* sheet = new ProfileSheet;
    sheet->setObjectName(QStringLiteral("bioDiffSheet"));
    QVBoxLayout* column = profileSheetColumn(sheet);
    column->addWidget(profileSheetText(QStringLiteral("Update bio?"), s.sheetTitle, sheet->body()));
    // Adds a caption and a tinted panel directly to the column, so the order of the calls is the
    // order on the sheet.
    auto box = [&](const QString& label, const QString& text, const QColor& tint) {
        column->addWidget(new StyledText(label, s.fieldLabel, sheet->body()));
        auto* tile = new SheetTile(tint, {}, sheet->body());
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->addWidget(profileSheetText(text, s.sheetBody, tile));
        column->addWidget(tile);
    };
    if (!currentBio.isEmpty())
        box(QStringLiteral("Current"), currentBio, s.currentTint);
    box(QStringLiteral("New"), suggestion, s.newTint);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The object name is derived from the visible label, "Accept" giving "acceptButton", so a new
    // wording also renames the button for whoever looks it up.
    const auto add = [&](const QString& label, bool accept, const QColor& fill, const QColor& text) {
        auto* button = new FilledButton(
            label, [sheet, accept] { BottomSheetFrame::close(sheet, accept); }, profileButtonStyle(fill, text),
            sheet->body());
        button->setObjectName(label.toLower() + QStringLiteral("Button"));
        buttons->addWidget(button, 1);
    };
    // Cancel closes with false, Edit and Accept both with true: either of the two puts the
    // suggestion into the field, where it can be typed on.
    add(QStringLiteral("Cancel"), false, s.optionFill, s.sheetBody.color);
    add(QStringLiteral("Edit"), true, s.optionFill, s.sheetBody.color);
    add(QStringLiteral("Accept"), true, s.accent, s.snackText);
    column->addSpacing(4);
    column->addLayout(buttons);
    const QVariant accepted = co_await BottomSheetFrame::show(this, sheet, QStringLiteral("bioDiffSheet"));
    // An invalid result converts to false, so closing the sheet without a button has the same
    // effect as Cancel.
    if (!self || !accepted.toBool())
        co_return;
    // The whole text is replaced, even beyond 150 characters; the counter then shows it.
    const QSignalBlocker block(m_bio);
    // With signals on, the handler from buildBioCard would cut the text: a suggestion of 180
    // characters over a bio of 100 would end at 150.
    m_bio->setPlainText(suggestion);
    // The blocked field reports nothing, so the controller has to be told here; without this call
    // the new bio would be visible but not known to it.
    m_controller->setBio(suggestion);
}

// Offers the photo actions and runs the chosen one after the sheet has closed. During an upload it
// returns at once, which keeps a second upload from being started here.
QCoro::Task<> ProfileEditScreen::openPhotoSheet()
{
    if (m_controller->uploading())
        co_return;
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPointer<ProfileEditScreen> self(this);
    auto* sheet = new ProfileSheet;
    sheet->setObjectName(QStringLiteral("photoSheet"));
    QVBoxLayout* column = profileSheetColumn(sheet);
    column->setSpacing(4);
    const QColor iconColour = s.sheetBody.color;
    column->addWidget(new PhotoSheetEntry(
        [iconColour](QPainter& p, const QRectF& r) { IntakeIcons::paint(p, r, IntakeGlyph::camera, iconColour); },
        QStringLiteral("Take Photo"), s.sheetBody, [sheet] { BottomSheetFrame::close(sheet, 1); }, sheet->body()));
    column->addWidget(new PhotoSheetEntry(
        [iconColour](QPainter& p, const QRectF& r) { IntakeIcons::paint(p, r, IntakeGlyph::photoLibrary, iconColour); },
        QStringLiteral("Choose from Gallery"), s.sheetBody, [sheet] { BottomSheetFrame::close(sheet, 2); },
        sheet->body()));
    // The removal is offered if there is something to remove: a stored picture, or one selected on
    // this machine.
    if (!m_controller->imageAddress().isEmpty() || !m_controller->selectedImagePath().isEmpty()) {
        const QColor red = s.removeText;
        column->addWidget(new PhotoSheetEntry(
            [red](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::delete_outline, red); },
            QStringLiteral("Remove Photo"), s.sheetBody.withColor(red), [sheet] { BottomSheetFrame::close(sheet, 3); },
            sheet->body()));
    }
    const QVariant choice = co_await BottomSheetFrame::show(this, sheet, QStringLiteral("photoSheet"));
    if (!self)
        co_return;
    // The choices start at 1 because an invalid result converts to 0, which falls to the default
    // and does nothing.
    switch (choice.toInt()) {
    case 1:
        co_await takePhoto();
        break;
    case 2:
        co_await choosePhoto();
        break;
    case 3:
        co_await removePhoto();
        break;
    default:
        break;
    }
}

QCoro::Task<> ProfileEditScreen::choosePhoto()
{
    QPointer<ProfileEditScreen> self(this);
    std::optional<QString> path;
    try {
        const ImagePickOptions options {
            .maxWidth = kPhotoMaxSide, .maxHeight = kPhotoMaxSide, .imageQuality = kPhotoQuality
        };
        path = co_await PluginRegistry::instance()
                   .require<ImagePickerPlugin>(QStringLiteral("pickImage"))
                   .pickImage(options);
    } catch (...) {
        // A file the picker cannot open (no picture, or one too large) fails as an upload does,
        // with the picker's own sentence; nothing was selected or uploaded yet.
        const QString error = exceptionText(std::current_exception());
        // Logged before the screen is tested, as the log needs no widget: the error is recorded
        // even if the screen has been closed meanwhile.
        profileFlowLog(QStringLiteral("Picking failed: ") + error);
        if (self)
            showSnackBar(
                QStringLiteral("Failed to upload photo: ") + error, ProfileEditStyle::standard().snackFailure, 3000);
        co_return;
    }
    // An empty path without an exception means that no picture was chosen, so the flow ends
    // without a message.
    if (!self || !path)
        co_return;
    co_await upload(*path, false);
}

QCoro::Task<> ProfileEditScreen::takePhoto()
{
    QPointer<ProfileEditScreen> self(this);
    const std::optional<QString> path = co_await MacOSCameraCaptureDialog::show(this);
    if (!self || !path)
        co_return;
    co_await upload(*path, true);
}

// Shared end of both photo sources. fromCamera affects just the messages: a camera photo succeeds
// silently and fails with a text of its own that stays for 4 seconds instead of 3.
QCoro::Task<> ProfileEditScreen::upload(QString path, bool fromCamera)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPointer<ProfileEditScreen> self(this);
    const ProfileImageUploadResult result = co_await m_controller->uploadPhoto(path);
    if (!self)
        co_return;
    if (result.outcome == ProfileImageUploadResult::Outcome::authenticationRequired) {
        // Shown before the navigation, while this screen is still in place: showSnackBar finds its
        // messenger starting from this widget.
        showSnackBar(result.message, s.snackFailure, 3000);
        // Back to sign-in through the terms, as after a first start.
        Navigator* navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        // The callback runs later, when the terms are accepted, and must not rely on this screen
        // or on the navigator still being there.
        QPointer<Navigator> nav(navigator);
        auto* terms = new TermsAndPrivacy(
            [nav] {
                if (nav)
                    nav->pushReplacement(new UnifiedAuthScreen);
            },
            true);
        // The flow returns right after this, since this screen may be among the routes taken away.
        navigator->pushAndRemoveUntil(terms, Navigator::never());
        co_return;
    }
    if (result.isUploaded()) {
        if (!fromCamera)
            showSnackBar(QStringLiteral("Photo uploaded successfully!"), s.snackSuccess, 2000);
        co_return;
    }
    if (fromCamera)
        showSnackBar(QStringLiteral("Failed to upload photo. Try again."), s.snackFailure, 4000);
    else
        showSnackBar(QStringLiteral("Failed to upload photo: Exception: Upload failed"), s.snackFailure, 3000);
}

// No guard is needed here, as no member is touched after the wait.
QCoro::Task<> ProfileEditScreen::removePhoto()
{
    co_await m_controller->removePhoto();
}
