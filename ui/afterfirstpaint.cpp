// SPDX-License-Identifier: GPL-3.0-or-later
#include "afterfirstpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace zorvel {

namespace {

// Owned by the window, so that a job never outlives what it works on.
class FirstPaintJob : public QObject
{
public:
    FirstPaintJob(QWidget &window, std::function<void()> job) : QObject(&window), m_job(std::move(job))
    {
        window.installEventFilter(this);
        QTimer::singleShot(1000, this, &FirstPaintJob::run);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: once the paint has been flushed to the screen.
            QMetaObject::invokeMethod(this, &FirstPaintJob::run, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        if (const auto job = std::exchange(m_job, {}))
            job();
        deleteLater();
    }

    std::function<void()> m_job;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> job)
{
    new FirstPaintJob(window, std::move(job));
}

} // namespace zorvel
