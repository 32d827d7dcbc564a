#pragma once

#include <QCoreApplication>

#include <unistd.h>

// Chromium's settings for a test run, before the application object exists: a synthetic camera and
// microphone (there are none on the test machines, and no permission prompt is faked), no renderer
// sandbox for root, and the web view's graphics context shared with the window's.
inline bool prepareWebViewEnvironment()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream --disable-gpu");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}
