#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class CSwitch;
class DrawerScaffold;
class FilledButton;
class PersonalDataState;
class QLineEdit;

// "Personal Data": the first and last name on the account with "Update Name", the two data-use
// switches, and the deletion of the account, after which the sign-in screen is the only page.
class PersonalDataScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonalDataScreen(QWidget* parent = nullptr);
    ~PersonalDataScreen() override;

    PersonalDataState* state() const { return m_state; }
    DrawerScaffold* scaffold() const { return m_scaffold; }
    QLineEdit* firstNameField() const { return m_firstName; }
    QLineEdit* lastNameField() const { return m_lastName; }
    FilledButton* updateButton() const { return m_update; }
    CSwitch* dataCollectionSwitch() const { return m_dataCollection; }
    CSwitch* dataSharingSwitch() const { return m_dataSharing; }

    QCoro::Task<> updateUserName();
    // Asks first; "Yes" deletes the account.
    QCoro::Task<> confirmDeletion();
    QCoro::Task<> deleteUserAccount();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> loadUserName();
    QWidget* buildNameSection();
    QWidget* buildSwitchRow(const QString& title, const QString& description, CSwitch* control);
    QWidget* buildDeletionRow();
    void refresh();

    PersonalDataState* m_state;
    DrawerScaffold* m_scaffold = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    FilledButton* m_update = nullptr;
    CSwitch* m_dataCollection = nullptr;
    CSwitch* m_dataSharing = nullptr;
};
