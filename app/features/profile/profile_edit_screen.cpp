/*
 * Builds the profile editor's page and keeps it in step with its controller: typed text goes to
 * the controller's setters, and the controller's changed signal comes back through refresh, which
 * rewrites labels, colours, visibility and the photo. The constructor has to create the widgets
 * before the first refresh, because refresh writes to them without checking. The name and bio
 * fields are left out of refresh, so typing is not disturbed; they are filled once, after the
 * load, with their signals blocked. Layout that depends on the size is settled in resizeEvent, and
 * the entrance on first show moves the same content through placeContent.
 */
#include "app/features/profile/profile_edit_screen.h"

#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/profile/profile_edit_style.h"
#include "app/features/profile/profile_edit_views.h"
#include "app/services/profile/profile_photo.h"
#include "app/utils/text_cut.h"
#include "app/widgets/centered_title_bar.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Wider than this, the name fields stand side by side.
constexpr int kSideBySideWidth = 500;

void profileScreenLog(const QString& message)
{
    qDebug().noquote() << "[ProfileEditScreen]" << message;
}

// The three steps of arg matter, as each call fills the lowest place markers still open: the first
// takes %1 to %3, the radius %4 and the last %5 and %6. The widget type goes in for %1 twice, for
// the normal and the focused rule. buildBioCard replaces the padding text by its exact wording.
QString fieldSheet(const ProfileEditStyle& s, const char* type)
{
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; color: %5; "
                          "padding: 0 14px; selection-background-color: %6; }"
                          "%1:focus { border-color: %6; }")
        .arg(QLatin1String(type), cssColor(s.fieldFill), cssColor(s.fieldBorder))
        .arg(s.fieldRadius)
        .arg(cssColor(s.fieldText.color), cssColor(s.accent));
}

// Returns the card and, through the second parameter, the layout to fill. With a null parent the
// card has no owner until it is added to a layout that sits on a widget.
QWidget* profileCard(QWidget* parent, QVBoxLayout** layout, const QColor& fill, const QColor& border)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("profileCard"));
    // A plain QWidget does not paint the background of its style sheet without this attribute. The
    // selector by object name keeps the border and fill from spreading to the labels inside the
    // card.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#profileCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(cssColor(fill), cssColor(border))
                            .arg(s.cardRadius));
    *layout = new QVBoxLayout(card);
    (*layout)->setContentsMargins(20, 18, 20, 18);
    (*layout)->setSpacing(8);
    return card;
}

// A row that reacts to a tap while it is enabled.
class TapRow : public QWidget {
public:
    // onTap is called without a test for emptiness, so a real function is required. Whether taps
    // count is a public flag, which refresh switches for the username row.
    explicit TapRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
    }
    bool tappable = true;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (tappable && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The order is fixed: widgets first, then the connection and a first refresh for the loading
// state, and the load last. The controller is a child of the screen and goes with it.
ProfileEditScreen::ProfileEditScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new ProfileEditController(this))
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    setObjectName(QStringLiteral("ProfileEditScreen"));

    m_loadingSpinner = new CircularProgressIndicator(s.accent, 3.0, 36.0, this);
    m_loadingSpinner->setObjectName(QStringLiteral("loadingSpinner"));

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(new CenteredTitleBar(QStringLiteral("Edit Profile"), s.title, s.headerIcon, m_content));

    auto* scroll = new QScrollArea(m_content);
    auto* column = new QWidget;
    // The column stops growing at this width. The wrapper below takes the whole width of the
    // scroll area, and its layout leaves the narrower column in the middle.
    column->setMaximumWidth(s.contentMaxWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(20, 8, 20, 32);
    columnLayout->setSpacing(20);
    columnLayout->addWidget(buildAvatarSection());
    columnLayout->addWidget(buildCompletenessCard());
    columnLayout->addWidget(buildFormCard());
    columnLayout->addWidget(buildBioCard());
    columnLayout->addWidget(buildStatusLine());
    // Takes up spare height on a tall window, so the cards keep their own heights and stay at the
    // top.
    columnLayout->addStretch(1);
    auto* centred = new QWidget;
    auto* centredLayout = new QHBoxLayout(centred);
    centredLayout->setContentsMargins(0, 0, 0, 0);
    centredLayout->addWidget(column);
    setClearScrollContent(scroll, centred);
    content->addWidget(scroll, 1);

    connect(m_controller, &ProfileEditController::changed, this, &ProfileEditScreen::refresh);
    refresh();
    QPointer<ProfileEditScreen> self(this);
    // The pointer is a parameter and not a capture, because a coroutine copies its parameters into
    // its frame, while captures live in the lambda object, which is gone after this statement. The
    // task is not kept: QCoro starts it at once and it runs on by itself.
    [](QPointer<ProfileEditScreen> screen) -> QCoro::Task<> {
        co_await screen->m_controller->load();
        if (!screen)
            co_return;
        // Without the blockers, filling the fields would call the controller's setters as if the
        // user had typed the loaded values.
        const QSignalBlocker first(screen->m_firstName), last(screen->m_lastName), bio(screen->m_bio);
        screen->m_firstName->setText(screen->m_controller->firstName());
        screen->m_lastName->setText(screen->m_controller->lastName());
        screen->m_bio->setPlainText(screen->m_controller->bio());
        // A further refresh once the fields are filled, so the page shows the loaded state even
        // without another changed signal.
        screen->refresh();
    }(self);
}

ProfileEditScreen::~ProfileEditScreen() = default;

// The picture and the text below it open the same sheet. openPhotoSheet itself turns taps down
// during an upload, so neither needs to be disabled.
QWidget* ProfileEditScreen::buildAvatarSection()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
    m_avatar = new ProfileAvatar([this] { openPhotoSheet(); }, section);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    auto* label = new TapRow([this] { openPhotoSheet(); }, section);
    auto* labelLayout = new QHBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    m_avatarLabel = new StyledText(QString(), s.avatarLabel, label);
    m_avatarLabel->setObjectName(QStringLiteral("avatarLabel"));
    labelLayout->addWidget(m_avatarLabel);
    label->setCursor(Qt::PointingHandCursor);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return section;
}

// The texts start empty and are set by refresh. The card is kept as a member because refresh also
// gives it another style sheet when the profile is complete.
QWidget* ProfileEditScreen::buildCompletenessCard()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QVBoxLayout* layout = nullptr;
    m_completenessCard = profileCard(nullptr, &layout, s.cardFill, s.cardBorder);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_gauge = new CompletenessGauge(m_completenessCard);
    row->addWidget(m_gauge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_completenessTitle = new StyledText(QString(), s.cardTitle, m_completenessCard);
    m_completenessTitle->setObjectName(QStringLiteral("completenessTitle"));
    m_completenessLine = new StyledText(QString(), s.cardLine, m_completenessCard);
    texts->addWidget(m_completenessTitle);
    texts->addWidget(m_completenessLine);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    return m_completenessCard;
}

QLineEdit* ProfileEditScreen::makeField(const QString& hint, QWidget* parent)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setFixedHeight(s.fieldHeight);
    field->setFont(s.fieldText.font());
    // The hint colour goes through the palette, as the style sheet from fieldSheet sets a colour
    // for the text but none for the placeholder.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, s.hint);
    field->setPalette(palette);
    field->setStyleSheet(fieldSheet(s, "QLineEdit"));
    return field;
}

QWidget* ProfileEditScreen::buildFormCard()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QVBoxLayout* layout = nullptr;
    QWidget* card = profileCard(nullptr, &layout, s.cardFill, s.cardBorder);
    // Gives the email and username rows the look of the input fields although they hold labels.
    // The selector by name keeps the border off the widgets inside, and the returned layout is
    // what the caller fills.
    auto rowFrame = [&](QWidget* row) {
        row->setObjectName(QStringLiteral("profileRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setFixedHeight(s.fieldHeight);
        row->setStyleSheet(QStringLiteral("#profileRow { background: %1; border: 1px solid %2; border-radius: %3px; }")
                               .arg(cssColor(s.fieldFill), cssColor(s.fieldBorder))
                               .arg(s.fieldRadius));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(14, 0, 12, 0);
        rowLayout->setSpacing(10);
        return rowLayout;
    };

    // Caption and row share one parent, so refresh hides both with a single call when there is no
    // email. The gap of 8 below belongs to the section too and disappears with it.
    m_emailSection = new QWidget(card);
    auto* emailLayout = new QVBoxLayout(m_emailSection);
    emailLayout->setContentsMargins(0, 0, 0, 8);
    emailLayout->setSpacing(8);
    emailLayout->addWidget(new StyledText(QStringLiteral("Email"), s.fieldLabel, m_emailSection));
    auto* emailRow = new QWidget(m_emailSection);
    QHBoxLayout* emailRowLayout = rowFrame(emailRow);
    emailRowLayout->addWidget(new MaterialIconView(MaterialIcon::alternate_email, 20, s.iconMuted, emailRow));
    m_email = new StyledText(QString(), s.fieldText.withColor(s.lockLine.color), emailRow);
    m_email->setObjectName(QStringLiteral("emailText"));
    emailRowLayout->addWidget(m_email, 1);
    auto* emailLock = new LockChip(QStringLiteral("Locked"), emailRow);
    emailLock->label()->setObjectName(QStringLiteral("emailLockChip"));
    emailRowLayout->addWidget(emailLock);
    emailLayout->addWidget(emailRow);
    layout->addWidget(m_emailSection);

    layout->addWidget(new StyledText(QStringLiteral("Username"), s.fieldLabel, card));
    auto* usernameRow = new TapRow([this] { changeUsername(); }, card);
    // Kept for refresh, which casts it back to TapRow. It must therefore stay a TapRow, since that
    // static_cast is not checked at run time.
    m_usernameRow = usernameRow;
    QHBoxLayout* usernameLayout = rowFrame(usernameRow);
    m_username = new StyledText(QString(), s.fieldText, usernameRow);
    m_username->setObjectName(QStringLiteral("usernameText"));
    usernameLayout->addWidget(m_username, 1);
    m_usernameChip = new LockChip(QString(), usernameRow);
    m_usernameChip->label()->setObjectName(QStringLiteral("usernameLockChip"));
    usernameLayout->addWidget(m_usernameChip);
    m_usernameChevron = new MaterialIconView(MaterialIcon::chevron_right, 20, s.iconMuted, usernameRow);
    usernameLayout->addWidget(m_usernameChevron);
    layout->addWidget(usernameRow);
    m_usernameLock = new StyledText(QString(), s.lockLine, card);
    m_usernameLock->setObjectName(QStringLiteral("usernameLockLine"));
    layout->addWidget(m_usernameLock);
    layout->addSpacing(8);

    // A QBoxLayout and not a QHBoxLayout, because resizeEvent changes its direction at run time.
    m_names = new QBoxLayout(QBoxLayout::LeftToRight);
    m_names->setSpacing(12);
    // Writes the new field back through the pointer, so m_firstName and m_lastName are set once
    // both calls are done; the connections below depend on that. The equal stretch shares the
    // width evenly while the two stand side by side.
    auto nameColumn = [&](const QString& label, QLineEdit** field, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(new StyledText(label, s.fieldLabel, card));
        *field = makeField(label, card);
        (*field)->setObjectName(QString::fromLatin1(name));
        box->addWidget(*field);
        m_names->addLayout(box, 1);
    };
    nameColumn(QStringLiteral("First Name"), &m_firstName, "firstNameField");
    nameColumn(QStringLiteral("Last Name"), &m_lastName, "lastNameField");
    layout->addLayout(m_names);
    connect(m_firstName, &QLineEdit::textChanged, m_controller, &ProfileEditController::setFirstName);
    connect(m_lastName, &QLineEdit::textChanged, m_controller, &ProfileEditController::setLastName);
    return card;
}

QWidget* ProfileEditScreen::buildBioCard()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QVBoxLayout* layout = nullptr;
    QWidget* card = profileCard(nullptr, &layout, s.cardFill, s.cardBorder);
    layout->addWidget(new StyledText(QStringLiteral("Bio"), s.cardTitle, card));
    layout->addWidget(new StyledText(QStringLiteral("Tell others about yourself"), s.bioSubtitle, card));
    m_bio = new QPlainTextEdit(card);
    m_bio->setObjectName(QStringLiteral("bioField"));
    // Tab moves on to the next widget instead of putting a tab character into the bio.
    m_bio->setTabChangesFocus(true);
    m_bio->setPlaceholderText(QStringLiteral("Share something interesting about yourself..."));
    m_bio->setFont(s.fieldText.font());
    // Room for four lines plus 24 pixels, which take in the padding of 8 above and below and the
    // borders. With a line spacing of 20 that makes 104; longer text scrolls.
    m_bio->setFixedHeight(4 * QFontMetrics(s.fieldText.font()).lineSpacing() + 24);
    // The replacement looks for the exact padding text in fieldSheet. If the wording there
    // changes, nothing is replaced and the bio silently keeps the padding of the one-line fields.
    m_bio->setStyleSheet(fieldSheet(s, "QPlainTextEdit")
                             .replace(QStringLiteral("padding: 0 14px"), QStringLiteral("padding: 8px 10px")));
    QPalette palette = m_bio->palette();
    palette.setColor(QPalette::PlaceholderText, s.hint);
    m_bio->setPalette(palette);
    connect(m_bio, &QPlainTextEdit::textChanged, this, [this] {
        // Typing and pasting stop at 150 characters; a longer suggested bio is put in whole.
        QString text = m_bio->toPlainText();
        // The limit is the larger of 150 and the length the controller knows. At 150, one more
        // character is cut off again. A suggested bio of 180 can be shortened to 179, but typing
        // then stops at 179, so an overlong text can shrink but not grow.
        if (text.size() > ProfileEditController::kBioMaxLength && text.size() > m_controller->bio().size()) {
            // setPlainText would emit textChanged and run this handler again from inside itself.
            // The blocker ends with the block, and the controller gets the cut text below.
            const QSignalBlocker block(m_bio);
            text = TextCut::leftCharacters(
                text, std::max<qsizetype>(m_controller->bio().size(), ProfileEditController::kBioMaxLength));
            m_bio->setPlainText(text);
            // Setting the whole text puts the cursor at the start, and typing would go on there.
            m_bio->moveCursor(QTextCursor::End);
        }
        m_controller->setBio(text);
    });
    layout->addWidget(m_bio);
    FilledButton::Style bioStyle = profileButtonStyle(s.accent, s.snackText);
    bioStyle.icon = MaterialIcons::path(MaterialIcon::auto_awesome);
    bioStyle.fillEnd = s.accentDeep;
    // Busy, the button loses its gradient: its label and ring take the busy text colour.
    bioStyle.loadingLabel = QStringLiteral("Writing your bio...");
    bioStyle.disabledForeground = s.buttonBusyText;
    bioStyle.loaderColor = s.buttonBusyText;
    bioStyle.loaderSize = 16;
    // The button does not set its own busy state: the controller's generatingBio flag reaches it
    // through refresh.
    m_bioButton = new FilledButton(
        QStringLiteral("Have Talvio write your bio"), [this] { generateBio(); }, bioStyle, card);
    m_bioButton->setObjectName(QStringLiteral("bioButton"));
    layout->addWidget(m_bioButton);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new StyledText(QStringLiteral("A good bio helps you connect with others"), s.tip, card), 1);
    m_counter = new StyledText(QString(), s.counter, card);
    m_counter->setObjectName(QStringLiteral("bioCounter"));
    footer->addWidget(m_counter);
    layout->addLayout(footer);
    return card;
}

// Both the icon and the spinner are created, and refresh shows one of them at a time. The
// stretches on either side keep the group centred as the text changes its length.
QWidget* ProfileEditScreen::buildStatusLine()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    m_statusIcon = new MaterialIconView(MaterialIcon::info_rounded, 16, s.statusIdle, line);
    m_statusSpinner = new CircularProgressIndicator(s.statusSaving, 2.0, 14.0, line);
    m_status = new StyledText(QString(), s.status, line);
    m_status->setObjectName(QStringLiteral("saveStatus"));
    layout->addWidget(m_statusIcon);
    layout->addWidget(m_statusSpinner);
    layout->addWidget(m_status);
    layout->addStretch(1);
    return line;
}

// The switch has no default; a status without a case gives an empty line.
QString ProfileEditScreen::statusText() const
{
    switch (m_controller->saveStatus()) {
    case ProfileEditController::SaveStatus::idle:
        return QStringLiteral("Your profile helps others connect with you");
    case ProfileEditController::SaveStatus::saving:
        return QStringLiteral("Saving...");
    case ProfileEditController::SaveStatus::saved:
        return QStringLiteral("All changes saved");
    case ProfileEditController::SaveStatus::savedLocally:
        return QStringLiteral("Saved locally (offline)");
    }
    return {};
}

// Complete means 100 percent or more. completenessLine and the card's colours in refresh use the
// same limit, and the three have to agree, or a green card could still ask for details.
QString ProfileEditScreen::completenessTitle() const
{
    return m_controller->completenessPercent() >= 100 ? QStringLiteral("Profile Complete!")
                                                      : QStringLiteral("Complete Your Profile");
}

QString ProfileEditScreen::completenessLine() const
{
    const int percent = m_controller->completenessPercent();
    return percent >= 100 ? QStringLiteral("Your profile is ready to go")
                          : QString::number(percent) + QStringLiteral("% complete - Add more details");
}

// size() counts UTF-16 units, so an emoji outside the basic range counts as two. A longer
// suggested bio shows as it is, for example "180/150".
QString ProfileEditScreen::counterText() const
{
    return QString::number(m_controller->bio().size()) + QStringLiteral("/150");
}

// Brings the page in line with the controller's current state, whatever changed. It can run often,
// also while the user types, so costly work such as loading the picture is done just when its
// source differs.
void ProfileEditScreen::refresh()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    const ProfileEditController& c = *m_controller;
    // Either the spinner or the content is visible, never both.
    m_loadingSpinner->setVisible(c.loading());
    m_content->setVisible(!c.loading());

    // A picture just selected wins over the stored one, so the new photo can be seen before the
    // stored address changes.
    QString image = !c.selectedImagePath().isEmpty() ? c.selectedImagePath() : c.imageAddress();
    // A photo kept on this machine shows from its file.
    if (const QString kept = ProfilePhoto::localFile(image); !kept.isEmpty())
        image = kept;
    // Without this test each refresh would read the file or ask for the address again. The new
    // source is noted before the loading starts, since the callback compares against it.
    if (image != m_shownImage) {
        m_shownImage = image;
        // A file shows at once; a web address shows the person icon until its picture arrives.
        const bool web = image.contains(QStringLiteral("://"));
        m_picture = web ? QImage() : QImage(image);
        if (web) {
            NetworkImageLoader::instance().load(image, this, [this, image](const QImage& picture) {
                // The answer may come late. If the user has picked another photo since,
                // m_shownImage no longer equals the captured address and the old picture is
                // dropped; a failed load leaves the avatar without a picture.
                if (image != m_shownImage || picture.isNull())
                    return;
                m_picture = picture;
                m_avatar->setPicture(m_picture, m_controller->uploading());
            });
        }
    }
    // Set outside the test above, because the upload state can change while the picture stays the
    // same.
    m_avatar->setPicture(m_picture, c.uploading());
    m_avatarLabel->setText(c.uploading() ? QStringLiteral("Uploading...") : QStringLiteral("Tap to change photo"));

    const bool complete = c.completenessPercent() >= 100;
    m_gauge->setFraction(c.completeness());
    m_completenessTitle->setText(completenessTitle());
    m_completenessTitle->setStyle(s.cardTitle.withColor(complete ? s.complete : s.cardTitle.color));
    m_completenessLine->setText(completenessLine());
    // The sheet is written anew with both colours. It relies on the object name that profileCard
    // gave the card.
    m_completenessCard->setStyleSheet(
        QStringLiteral("#profileCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(cssColor(complete ? s.completeTint : s.cardFill), cssColor(complete ? s.complete : s.cardBorder))
            .arg(s.cardRadius));

    m_emailSection->setVisible(!c.email().isEmpty());
    m_email->setText(c.email());
    const bool hasHandle = !c.username().isEmpty();
    m_username->setText(hasHandle ? QStringLiteral("@") + c.username() : QStringLiteral("Set username"));
    m_username->setStyle(hasHandle ? s.fieldText : s.fieldText.withColor(s.hint));
    const bool editable = c.isUsernameEditable();
    const int days = c.daysUntilUsernameEditable();
    // This flag decides whether a tap opens the username change; the cursor, the chevron, the chip
    // and the line below are set from the same value, so the row looks the way it behaves.
    static_cast<TapRow*>(m_usernameRow)->tappable = editable;
    m_usernameRow->setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_usernameChevron->setVisible(editable);
    m_usernameChip->setVisible(!editable);
    m_usernameChip->setText(QString::number(days) + QStringLiteral("d"));
    m_usernameLock->setVisible(!editable);
    // The first arg fills the number and the second the plural ending: 1 gives "1 day", 5 gives "5
    // days".
    m_usernameLock->setText(QStringLiteral("Username can be changed in %1 day%2")
                                .arg(days)
                                .arg(days == 1 ? QString() : QStringLiteral("s")));

    m_bioButton->setLoading(c.generatingBio());
    m_counter->setText(counterText());
    // The warning colour starts above the warning length, not at it, and goes away again when the
    // bio gets shorter.
    m_counter->setStyle(
        c.bio().size() > ProfileEditController::kBioWarningLength ? s.counter.withColor(s.counterWarning) : s.counter);

    using Status = ProfileEditController::SaveStatus;
    const Status status = c.saveStatus();
    m_statusSpinner->setVisible(status == Status::saving);
    m_statusIcon->setVisible(status != Status::saving);
    // The idle look is the starting point, so a status without a branch below keeps it. While
    // saving, the icon is hidden and the colour matters for the text alone.
    QColor colour = s.statusIdle;
    MaterialIcon icon = MaterialIcon::info_rounded;
    if (status == Status::saving) {
        colour = s.statusSaving;
    } else if (status == Status::saved) {
        colour = s.statusSaved;
        icon = MaterialIcon::check_circle_outline;
    } else if (status == Status::savedLocally) {
        colour = s.statusLocal;
        icon = MaterialIcon::cloud_off;
    }
    m_statusIcon->setIcon(icon);
    m_statusIcon->setColor(colour);
    m_status->setText(statusText());
    m_status->setStyle(s.status.withColor(colour));
}

// The spinner and the content lie in no layout of the screen, so both have to be placed by hand on
// each change of size.
void ProfileEditScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
    m_loadingSpinner->move((width() - m_loadingSpinner->width()) / 2, (height() - m_loadingSpinner->height()) / 2);
    // Width left inside the form card: the column's side margins of 20 and 20, then the card's own
    // 20 and 20. A screen 580 wide leaves 500 and stacks the names, one of 581 leaves 501 and puts
    // them side by side, provided the maximum width allows it.
    const int cardWidth = std::min(width(), ProfileEditStyle::standard().contentMaxWidth) - 40 - 40;
    m_names->setDirection(cardWidth > kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ProfileEditScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, and the entrance is meant to run once.
    if (m_entered)
        return;
    m_entered = true;
    // The content fades in and slides up once, easing out; the effect goes when it is done.
    auto* fade = new QGraphicsOpacityEffect(m_content);
    fade->setOpacity(0.0);
    m_content->setGraphicsEffect(fade);
    m_slide = 1.0;
    // Moves the content to its starting place before the animation sends a value, so it does not
    // show up in its final position first.
    placeContent();
    auto* entry = new AnimationController(ProfileEditStyle::standard().entryMs, this);
    // The effect is the connection's context, so the connection ends when the effect is deleted,
    // and no later value can reach a dead pointer.
    connect(entry, &AnimationController::valueChanged, fade, [this, fade](double t) {
        // Fast at first, then slowing down: halfway through the time, 1 - 0.5 * 0.5 = 0.75 of the
        // way is done and m_slide is 0.25.
        const double eased = 1 - (1 - t) * (1 - t);
        fade->setOpacity(eased);
        m_slide = 1 - eased;
        placeContent();
    });
    connect(entry, &AnimationController::statusChanged, this, [this, entry](AnimationController::Status status) {
        if (status == AnimationController::Status::completed) {
            // Removing the effect also deletes it, as the widget owns it; the content is then
            // painted directly again. The animation is deleted later because this runs inside its
            // own signal.
            m_content->setGraphicsEffect(nullptr);
            entry->deleteLater();
        }
    });
    entry->forward();
}

// Shared by resizing and the entrance, so a change of size during the animation keeps the current
// shift. With a height of 800, an entrySlide of 0.1 and m_slide at 0.25 the content sits 20 pixels
// low; at 0 it fills the screen.
void ProfileEditScreen::placeContent()
{
    const double offset = height() * ProfileEditStyle::standard().entrySlide * m_slide;
    m_content->setGeometry(0, static_cast<int>(offset), width(), height());
}

// The order builds the look: background, glow on top, and the scrim last so that it tones down
// both.
void ProfileEditScreen::paintEvent(QPaintEvent*)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), s.background);
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), s.scrim);
}

// Without a messenger above this screen the text goes to the log, so the message is not lost.
// Otherwise the current bar is dismissed first, and the new message takes its place.
void ProfileEditScreen::showSnackBar(const QString& text, const QColor& background, qint64 durationMs)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    if (!messenger) {
        profileScreenLog(QStringLiteral("Snack bar: ") + text);
        return;
    }
    messenger->hideCurrentSnackBar();
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = text;
    snackBar.backgroundColor = background;
    snackBar.textColor = ProfileEditStyle::standard().snackText;
    snackBar.durationMs = durationMs;
    messenger->showSnackBar(snackBar);
}

// The controller is asked again at the tap, because the row's flag dates from the last refresh.
// Without a handle there is nothing to change and the flow ends.
QCoro::Task<> ProfileEditScreen::changeUsername()
{
    const QString handle = m_controller->username().trimmed();
    if (handle.isEmpty() || !m_controller->isUsernameEditable())
        co_return;
    QPointer<ProfileEditScreen> self(this);
    const std::optional<QString> changed = co_await appNavigator().toUsernameChange(this, handle);
    // An empty answer, or none, means the handle stays as it was. Otherwise the controller takes
    // the new one over.
    if (self && changed && !changed->isEmpty())
        m_controller->applyHandleChange(*changed);
}
