#pragma once
// Light, stable Qt headers used across the project; parsed once per build. Template-heavy
// libraries (QCoro, nlohmann::json) stay out: in a precompiled header they make every compile
// slower, also the many that do not use them.
#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
