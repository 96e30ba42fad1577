#include "ui/ParamTableProgress.h"

#include "ui/QtText.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

void CQtMatchingProgressUi::ShowSearchProgress(CMatchingSearchTask& task)
{
    if (task.IsDone())
        return;
    // Cancel with its Alt key, as in every dialog.
    QProgressDialog dialog(ToQString(kSearchingText), QStringLiteral("&Cancel"), 0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The dialog's Cancel (its button, Escape, closing it) marks it cancelled.
        if (dialog.wasCanceled() && !task.IsCancelled()) {
            task.Cancel();
            dialog.setLabelText(ToQString(kCancellingText));
        }
        if (task.IsDone())
            wait.quit();
    });
    poll.start(20);
    dialog.show();
    if (!task.IsDone())
        wait.exec();
    poll.stop();
}
