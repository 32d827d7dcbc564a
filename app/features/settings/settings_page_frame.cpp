/*
 * Stacks an app bar over a scroll area, wraps the pair in a drawer scaffold that fills the page,
 * and looks up the navigator only when the back button is tapped.
 */
#include "app/features/settings/settings_page_frame.h"

#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_styles.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

DrawerScaffold* settingsPageFrame(QWidget* page, const QString& title, QWidget* content)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar needs the scaffold for its options button, yet the scaffold is built around the body
    // that holds the bar. The shared pointer is therefore captured empty and filled further down;
    // a tap while it is null does nothing.
    auto scaffold = std::make_shared<QPointer<DrawerScaffold>>();
    column->addWidget(myAppBarChatWithOption(
        [scaffold] {
            if (*scaffold)
                (*scaffold)->openEndDrawer();
        },
        [page] {
            HapticFeedback::lightImpact();
            if (Navigator* navigator = Navigator::of(page))
                navigator->pop();
        },
        title, body));
    auto* scroll = new QScrollArea(body);
    setClearScrollContent(scroll, content);
    column->addWidget(scroll, 1);
    *scaffold = new DrawerScaffold(
        body, [page] { return AppNavigator::buildSideMenu(page); }, page);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(*scaffold);
    return *scaffold;
}
