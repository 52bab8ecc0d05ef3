#include "pictavio/pictures/ui/ThumbnailLoader.h"

#include <QEventLoop>
#include <QImageReader>
#include <QTimer>

#include "common/imaging/ImageFile.h"
#include "common/media/VideoClip.h"
#include "common/platform/RegularFile.h"

ThumbnailLoader::ThumbnailLoader(QSize size, QObject *parent) : QObject(parent), m_size(size)
{
    m_pool.setMaxThreadCount(LoaderThreads);
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Queued results name this object; no worker may outlive it.
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ThumbnailLoader::clipThumbnail(const QString &file, QSize size)
{
    // A video file is shown by its first frame, as it looks on the display.
    media::VideoClip clip;
    if (!clip.open(file, 0))
        return QImage();
    const QSize shown = clip.info().displaySize().scaled(size, Qt::KeepAspectRatio);
    return clip.frameAt(0, shown.expandedTo(QSize(1, 1)));
}

QImage ThumbnailLoader::load(const QString &file, QSize size)
{
    // A FIFO would hold a loader thread (and the window's end) for ever.
    if (RegularFile::isSpecial(file))
        return QImage();
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Kinds Qt cannot read (PCX, HEIF) come whole through our own loader.
    if (image.isNull())
        image = ImageFile::load(file);
    if (image.isNull())
        image = clipThumbnail(file, size);
    if (image.isNull())
        return image;
    if (image.width() > size.width() || image.height() > size.height())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage ThumbnailLoader::thumbnail(const QString &file)
{
    const auto it = m_cache.constFind(file);
    if (it != m_cache.constEnd())
        return *it;
    if (m_loading.contains(file))
        return {};
    m_loading.insert(file);
    const quint64 generation = m_generation;
    const QSize size = m_size;
    m_pool.start([this, file, generation, size] {
        const QImage image = load(file, size);
        QMetaObject::invokeMethod(
            this, [this, file, generation, image] { finished(file, generation, image); },
            Qt::QueuedConnection);
    });
    return {};
}

void ThumbnailLoader::finished(const QString &file, quint64 generation, const QImage &image)
{
    if (generation != m_generation)
        return; // forgotten while it loaded: a newer request is on its way
    m_loading.remove(file);
    m_cache.insert(file, image);
    emit loaded(file);
    if (m_loading.isEmpty())
        emit idle();
}

void ThumbnailLoader::forget(const QString &file)
{
    m_cache.remove(file);
}

void ThumbnailLoader::forgetAll()
{
    ++m_generation;
    m_cache.clear();
    const bool waiting = !m_loading.isEmpty();
    m_loading.clear();
    if (waiting)
        emit idle();
}

bool ThumbnailLoader::waitForIdle(int ms)
{
    if (m_loading.isEmpty())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ThumbnailLoader::idle, &loop, &QEventLoop::quit);
    limit.start(ms);
    loop.exec();
    return m_loading.isEmpty();
}
