/*
 * Runs as a Job: work() walks the videos in order, refuses empty files, skips those without a
 * reserved thumbnail or a probed entry, and emits each finished entry. The constructor's own
 * connections count and collect the results on the owner thread.
 */
#include "lumevora/wizard/VideoAdder.h"

#include <QFileInfo>

VideoAdder::VideoAdder(QStringList videos, QStringList thumbnails, QObject *parent)
    : Job(parent), m_videos(std::move(videos)), m_thumbnails(std::move(thumbnails))
{
    // Lets DvdVideoEntry travel through a queued connection from the worker thread.
    qRegisterMetaType<DvdVideoEntry>();
    // Counted and listed on the owner thread, where the signals arrive.
    connect(this, &VideoAdder::entryReady, this, [this] { ++m_added; });
    connect(this, &VideoAdder::fileRefused, this, [this](const QString &file) { m_refused << file; });
}

QStringList VideoAdder::refused() const
{
    return m_refused;
}

Job::Outcome VideoAdder::work()
{
    const int count = int(m_videos.size());
    for (int i = 0; i < count; ++i) {
        if (isCancelRequested())
            return Outcome::Cancelled;
        const QString &video = m_videos.at(i);
        // Percent before each file, e.g. 3 files report 0, 33 and 66, then 100 at the end.
        reportProgress(i * 100 / qMax(1, count), QFileInfo(video).fileName());
        const QFileInfo info(video);
        if (info.isFile() && info.size() == 0) {
            emit fileRefused(video);
            continue;
        }
        // value() yields an empty path when fewer thumbnails than videos were given, so such files
        // are skipped without being refused.
        if (m_thumbnails.value(i).isEmpty())
            continue; // all thousand thumbnail numbers are taken
        const std::optional<DvdVideoEntry> entry = DvdProject::createEntry(video, m_thumbnails.value(i));
        if (entry)
            emit entryReady(*entry);
    }
    reportProgress(100);
    return Outcome::Succeeded;
}
