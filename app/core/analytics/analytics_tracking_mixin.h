#pragma once

#include <QString>
#include <QVariantMap>

// Lets a screen track its own view. The screen names itself and its properties, and calls
// trackScreenView once at the end of its constructor, when those can be read.
class AnalyticsTrackingMixin {
public:
    virtual ~AnalyticsTrackingMixin() = default;

protected:
    virtual QString screenName() const = 0;
    // May raise; the view is then tracked without properties.
    virtual QVariantMap screenProperties() const = 0;

    // Tracks one screen_view with the name and a copy of the properties.
    void trackScreenView() const;
};
