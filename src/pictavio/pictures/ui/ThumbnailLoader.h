#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>

/**
 * @brief Loads reduced pictures on a pool of background threads and keeps
 * them by file name, so the picture list never waits for a decoder.
 *
 * Results come back on the owner's thread through loaded(); a file that
 * cannot be read gives a null image (kept too, so it is not retried until
 * forget()).
 */
class ThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int LoaderThreads = 10;

    explicit ThumbnailLoader(QSize size, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    /** The cached thumbnail, or a null image while it is still loading
     *  (the load is queued when it has not been asked for yet). */
    QImage thumbnail(const QString &file);
    bool has(const QString &file) const { return m_cache.contains(file); }
    /** Drops cached thumbnails so the next request reads the file again. */
    void forget(const QString &file);
    void forgetAll();
    int pending() const { return int(m_loading.size()); }
    /** Runs the event loop until nothing is loading or @p ms passed. */
    bool waitForIdle(int ms);

    /** The reduced picture of @p file, read at the reduced size where the
     *  format allows; a null image when it is no picture. */
    static QImage load(const QString &file, QSize size);
    /** A video file's first frame within @p size; null when it is no video. */
    static QImage clipThumbnail(const QString &file, QSize size);

signals:
    void loaded(const QString &file);
    /** The last pending load has come back. */
    void idle();

private:
    void finished(const QString &file, quint64 generation, const QImage &image);

    QSize m_size;
    QThreadPool m_pool;
    QHash<QString, QImage> m_cache;
    QSet<QString> m_loading;
    quint64 m_generation = 0;
};
