#pragma once

#include <QWidget>

#include <functional>

class DrawerScaffold;
class QAbstractButton;

// Four settings for testing and demonstrations: the companion stream's version, mock matching,
// the questionnaire before each match, and demo data in the direct messages. Each is written at
// once to the preferences store (the demo data through the feature-flag overrides), where its
// area reads it; the page only shows and writes them.
class DeveloperOptionsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kMockMatchingKey = "connect_mock_matching_mode";
    static constexpr auto kAlwaysShowIntakeKey = "dev_always_show_intake";
    static constexpr auto kDmMockDataFlag = "dm_mock_data";

    explicit DeveloperOptionsScreen(QWidget* parent = nullptr);
    ~DeveloperOptionsScreen() override;

    DrawerScaffold* scaffold() const { return m_scaffold; }
    const QString& apiVersion() const { return m_apiVersion; }
    bool mockMatchingMode() const { return m_mockMatchingMode; }
    bool alwaysShowIntake() const { return m_alwaysShowIntake; }
    bool dmMockData() const { return m_dmMockData; }

    void setApiEndpointVersion(const QString& version);
    void toggleMockMatchingMode(bool value);
    void toggleAlwaysShowIntake(bool value);
    void toggleDmMockData(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPreferences();
    void refresh();
    QWidget* buildVersionCard();
    QWidget* buildSwitchCard(
        const QString& name, const QString& title, const QString& line, std::function<void(bool)> onChanged);
    static void trackToggle(const QString& option, bool value);

    DrawerScaffold* m_scaffold = nullptr;
    QString m_apiVersion = QStringLiteral("v2");
    bool m_mockMatchingMode = false;
    bool m_alwaysShowIntake = false;
    bool m_dmMockData = false;
    QList<QAbstractButton*> m_versions;
    QAbstractButton* m_mockMatchingSwitch = nullptr;
    QAbstractButton* m_alwaysShowIntakeSwitch = nullptr;
    QAbstractButton* m_dmMockDataSwitch = nullptr;
};
