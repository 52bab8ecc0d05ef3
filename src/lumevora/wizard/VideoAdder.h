#pragma once

#include <QStringList>

#include "common/platform/Job.h"
#include "lumevora/project/DvdProject.h"

/**
 * @brief Probes chosen videos off the GUI thread and hands each readable one
 * back as a finished entry, in the order chosen.
 *
 * The caller reserves a thumbnail path per file (so that no two entries
 * share one) and appends the entries as entryReady() arrives. Unreadable
 * files and files without running time are skipped silently; empty files
 * are listed in refused().
 */
class VideoAdder : public Job
{
    Q_OBJECT
public:
    /** @p thumbnails: one reserved path per file of @p videos. */
    VideoAdder(QStringList videos, QStringList thumbnails, QObject *parent = nullptr);

    /** Empty files met so far (read on the owner thread after finished()). */
    QStringList refused() const;
    int added() const { return m_added; }

signals:
    /** Delivered on the owner thread, in the order of the chosen files. */
    void entryReady(const DvdVideoEntry &entry);
    /** A zero-length file; delivered on the owner thread. */
    void fileRefused(const QString &file);

protected:
    Outcome work() override;

private:
    QStringList m_videos;
    QStringList m_thumbnails;
    QStringList m_refused;
    int m_added = 0;
};
