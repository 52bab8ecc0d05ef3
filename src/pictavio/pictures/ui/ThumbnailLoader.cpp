#include "pictavio/pictures/ui/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QThread>

#include "common/imaging/ImageFile.h"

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

QImage ThumbnailLoader::load(const QString &file, QSize size)
{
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
}

void ThumbnailLoader::forget(const QString &file)
{
    m_cache.remove(file);
}

void ThumbnailLoader::forgetAll()
{
    ++m_generation;
    m_cache.clear();
    m_loading.clear();
}

bool ThumbnailLoader::waitForIdle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_loading.isEmpty() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return m_loading.isEmpty();
}
