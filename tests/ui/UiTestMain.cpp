// The widget tests run on Qt's offscreen platform (no display needed). Each test process keeps
// its settings (the recent files) in a folder of its own, removed at its end: no test reaches
// the user's settings or sees another test's.

#include "process/ProcessState.h"
#include "ui/QtEventLoop.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    // The server's own application object: the experimenter's events are turns of a loop.
    CLoopApplication application(argc, argv);
    char settings[] = "/tmp/vx-ui-settings-XXXXXX";
    if (!mkdtemp(settings))
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLatin1(settings));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(settings));
    RegisterAllClasses();
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromLatin1(settings)).removeRecursively();
    return result;
}
