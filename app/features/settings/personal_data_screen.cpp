/*
 * Lays out the personal-data page and passes what the user does to PersonalDataState, whose
 * changed signal leads back through refresh() to the button and switches. The name fields are
 * outside that loop: loadUserName() fills them once and updateUserName() reads them on a click.
 * Deletion runs from its row through confirmDeletion() to deleteUserAccount(), which can outlast
 * the page. The constructor and the click handlers start these coroutines without awaiting them,
 * so each coroutine takes a QPointer to the page before it waits and checks it before touching the
 * page again.
 */
#include "app/features/settings/personal_data_screen.h"

#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_switch.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/settings/personal_data_state.h"
#include "app/features/settings/settings_page_frame.h"
#include "app/features/settings/settings_style.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Falls back to the English table when none is found for the widget, so callers can use the result
// without a null check.
const AppLocalizations& personalDataTexts(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

QFrame* personalDataRule(const SettingsStyle& s)
{
    auto* rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(s.rule)));
    return rule;
}

// The deletion row: a tap anywhere on it asks for confirmation.
class PersonalDataDeletionRow final : public QAbstractButton {
public:
    PersonalDataDeletionRow()
    {
        // A button's own policy would hold the row to its unwrapped width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The row's texts wrap, so a narrower row needs more height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it has to be defined; it draws nothing
    // because the child labels and the arrow make up the row.
    void paintEvent(QPaintEvent*) override { }
};

} // namespace

// Builds the controls before the first refresh(), which dereferences the button and both switches.
// m_state is created ahead of them because the switches take their starting values from it; as a
// child of the page, it is deleted with the page.
PersonalDataScreen::PersonalDataScreen(QWidget* parent)
    : QWidget(parent)
    , m_state(new PersonalDataState(this))
{
    setObjectName(QStringLiteral("PersonalDataScreen"));
    const SettingsStyle s = SettingsStyle::current();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding * 2);
    layout->setSpacing(20);
    layout->addWidget(buildNameSection());
    layout->addWidget(personalDataRule(s));
    const AppLocalizations& texts = personalDataTexts(this);
    // The switch callbacks hold the state through a QPointer, so one that fires after the state is
    // deleted does nothing.
    QPointer<PersonalDataState> state(m_state);
    m_dataCollection = new CSwitch(m_state->dataCollectionEnabled(), [state](bool value) {
        if (state)
            state->setDataCollectionEnabled(value);
    });
    m_dataCollection->setObjectName(QStringLiteral("dataCollection"));
    layout->addWidget(buildSwitchRow(texts.data_collection(), texts.data_collection_des(), m_dataCollection));
    m_dataSharing = new CSwitch(m_state->dataSharingEnabled(), [state](bool value) {
        if (state)
            state->setDataSharingEnabled(value);
    });
    m_dataSharing->setObjectName(QStringLiteral("dataSharing"));
    layout->addWidget(buildSwitchRow(texts.data_sharing(), texts.data_sharing_des(), m_dataSharing));
    layout->addWidget(personalDataRule(s));
    layout->addWidget(buildDeletionRow());
    layout->addStretch(1);
    m_scaffold = settingsPageFrame(this, texts.personal_data(), content);

    connect(m_state, &PersonalDataState::changed, this, &PersonalDataScreen::refresh);
    refresh();
    loadUserName();
}

PersonalDataScreen::~PersonalDataScreen() = default;

QWidget* PersonalDataScreen::buildNameSection()
{
    const SettingsStyle s = SettingsStyle::current();
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new StyledText(QStringLiteral("Profile Information"), s.sectionTitle));
    column->addWidget(new StyledText(QStringLiteral("Update your name information"), s.sectionLine));
    // The arg calls fill the lowest numbers left: colours into %1 and %2, the radius into %3, then
    // the text and focus colours into %4 and %5. Both uses of %5 are replaced, so the selection
    // and the focused border share one colour.
    const QString fieldSheet
        = QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px; color: %4; "
                         "padding: 0 14px; selection-background-color: %5; } QLineEdit:focus { border-color: %5; }")
              .arg(cssColor(s.fieldFill), cssColor(s.fieldBorder))
              .arg(s.fieldRadius)
              .arg(cssColor(s.fieldText.color), cssColor(s.fieldFocus));
    // Capturing by reference works only because the lambda runs before this function returns: the
    // column, style and sheet are its locals.
    const auto addField = [&](const QString& label, const QString& name) {
        column->addSpacing(8);
        column->addWidget(new StyledText(label, s.fieldLabel));
        auto* field = new QLineEdit(section);
        field->setObjectName(name);
        field->setFixedHeight(s.fieldHeight);
        field->setFont(s.fieldText.font());
        field->setStyleSheet(fieldSheet);
        column->addWidget(field);
        return field;
    };
    m_firstName = addField(QStringLiteral("First Name"), QStringLiteral("firstName"));
    m_lastName = addField(QStringLiteral("Last Name"), QStringLiteral("lastName"));
    column->addSpacing(16);
    m_update = new FilledButton(
        QStringLiteral("Update Name"), [this] { updateUserName(); }, s.updateButton, section);
    m_update->setObjectName(QStringLiteral("updateName"));
    column->addWidget(m_update);
    return section;
}

// Takes a switch already wired by the caller and sets it beside its texts; adding it to the layout
// makes the row its parent. The texts get the stretch, so a long description wraps in the width
// the switch leaves over.
QWidget* PersonalDataScreen::buildSwitchRow(const QString& title, const QString& description, CSwitch* control)
{
    const SettingsStyle s = SettingsStyle::current();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new StyledText(title, s.switchTitle));
    auto* line = new StyledText(description, s.switchLine);
    line->setWordWrap(true);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QWidget* PersonalDataScreen::buildDeletionRow()
{
    const SettingsStyle s = SettingsStyle::current();
    const AppLocalizations& texts = personalDataTexts(this);
    auto* row = new PersonalDataDeletionRow;
    row->setObjectName(QStringLiteral("deleteAccount"));
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(16);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new StyledText(texts.delete_data(), s.deleteTitle, row));
    auto* line = new StyledText(texts.permanently_delete_data(), s.deleteLine, row);
    line->setWordWrap(true);
    column->addWidget(line);
    auto* warning = new StyledText(texts.action_cannot_done(), s.deleteWarning, row);
    warning->setWordWrap(true);
    column->addWidget(warning);
    layout->addLayout(column, 1);
    layout->addWidget(new MaterialIconView(MaterialIcon::chevron_right, 24, s.deleteArrow, row), 0, Qt::AlignVCenter);
    // Only starts the confirmation; deletion isn't requested until that has been answered.
    connect(row, &QAbstractButton::clicked, this, [this] { confirmDeletion(); });
    return row;
}

// Copies from the state to the controls only, so what a switch shows after changed is the state's
// value and not simply the last tap.
void PersonalDataScreen::refresh()
{
    m_update->setLoading(m_state->isUpdating());
    m_dataCollection->setValue(m_state->dataCollectionEnabled());
    m_dataSharing->setValue(m_state->dataSharingEnabled());
}

QCoro::Task<> PersonalDataScreen::loadUserName()
{
    QPointer<PersonalDataScreen> self(this);
    const std::optional<std::pair<QString, QString>> name = co_await m_state->loadUserName();
    // The page may have been deleted during the wait, so self is tested before any member is used.
    // When no name comes back, the fields stay as they are.
    if (!self || !name)
        co_return;
    m_firstName->setText(name->first);
    m_lastName->setText(name->second);
}

QCoro::Task<> PersonalDataScreen::updateUserName()
{
    // A click while the state reports an update in progress is dropped.
    if (m_state->isUpdating())
        co_return;
    QPointer<PersonalDataScreen> self(this);
    // The texts are taken from the fields before the wait, so typing during the update doesn't
    // alter the values passed on.
    const PersonalDataState::NameUpdate outcome
        = co_await m_state->updateUserName(m_firstName->text(), m_lastName->text());
    if (!self)
        co_return;
    switch (outcome) {
    case PersonalDataState::NameUpdate::emptyFirstName:
        AppToast::warning(this, QStringLiteral("First name cannot be empty"));
        break;
    case PersonalDataState::NameUpdate::updated:
        AppToast::success(this, QStringLiteral("Name updated successfully!"));
        CSnackBar::success(this, QStringLiteral("Name updated successfully!"));
        break;
    case PersonalDataState::NameUpdate::failed:
        AppToast::error(this, QStringLiteral("Failed to update name. Please try again."));
        break;
    // Without a session the update ends with no message.
    case PersonalDataState::NameUpdate::noSession:
        break;
    }
}

// Asks with a dialog whose buttons pop it with true or false, and goes on only when the result
// converts to true. An empty QVariant converts to false, so a result without an answer counts as
// No.
QCoro::Task<> PersonalDataScreen::confirmDeletion()
{
    QPointer<PersonalDataScreen> self(this);
    // Both actions hold a copy of this lambda with its own page pointer; once the page is gone, a
    // tap pops nothing.
    auto closeWith = [self](bool confirmed) {
        if (self) {
            if (Navigator* navigator = Navigator::of(self))
                navigator->pop(confirmed);
        }
    };
    // Named first: GCC 12 mishandles these temporaries inside a co_await.
    const QString question = QStringLiteral("Are you sure you want to delete your account?");
    QList<DialogAction> actions;
    actions.append(DialogAction(QStringLiteral("No"), [closeWith] { closeWith(false); }));
    actions.append(DialogAction(
        QStringLiteral("Yes"), [closeWith] { closeWith(true); }, true, true));
    const QVariant confirmed = co_await BaseDialog::show(this, question, QString(), nullptr, actions);
    if (!self || !confirmed.toBool())
        co_return;
    co_await deleteUserAccount();
}

// The order matters: find a navigator, put up the loading dialog, delete, take the dialog down,
// then report or move on. With neither the page's navigator nor the app's at hand, it returns
// before anything is deleted.
QCoro::Task<> PersonalDataScreen::deleteUserAccount()
{
    QPointer<PersonalDataScreen> self(this);
    // The dialog and the sign-in screen belong to the navigator, which outlives this page.
    QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return;
    CommonFunction::showLoadingDialog(this);
    // The call is static, so it doesn't depend on this page or its m_state staying alive.
    const std::optional<QString> error = co_await PersonalDataState::deleteUserAccount();
    if (!navigator)
        co_return;
    // Takes the loading dialog down on either outcome, and before the sign-in screen is pushed;
    // any later, the pop would hit that screen instead.
    navigator->pop();
    // A value here means failure, and its text is shown only if the page still exists. Either way
    // the user isn't sent to sign in.
    if (error) {
        if (self)
            AppToast::error(self, *error);
        co_return;
    }
    // Reached only without an error. The move goes through the navigator because the page may
    // already be gone.
    navigator->pushAndRemoveUntil(new UnifiedAuthScreen, Navigator::never());
}

void PersonalDataScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), SettingsStyle::current().personalDataPage);
}
