#include "ui/ParamTableProgress.h"

#include "ui/QtText.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

void CQtMatchingProgressUi::ShowSearchProgress(CMatchingSearchTask& task)
{
    if (task.IsDone())
        return;
    QProgressDialog dialog(ToQString(kSearchingText), QStringLiteral("Cancel"), 0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QEventLoop wait;
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
        task.Cancel();
        dialog.setLabelText(ToQString(kCancellingText));
        dialog.show();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (task.IsDone())
            wait.quit();
    });
    poll.start(20);
    dialog.show();
    if (!task.IsDone())
        wait.exec();
    poll.stop();
}
