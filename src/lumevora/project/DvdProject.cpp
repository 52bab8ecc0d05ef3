#include "lumevora/project/DvdProject.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include "common/imaging/PictureInfo.h"
#include "common/platform/AppFolders.h"
#include "common/platform/TimeText.h"
#include "lumevora/project/FfmpegOwners.h"
#include "lumevora/project/backup.h"

namespace {

const QString TemDatName = QStringLiteral("tem.dat");

// Decodes the first picture of the file's first video stream.
QImage firstFrame(AVFormatContext *input, QString *error)
{
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        *error = QStringLiteral("no video stream");
        return QImage();
    }
    AVStream *stream = input->streams[index];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    Ff::Codec ctx(avcodec_alloc_context3(codec));
    if (!codec || !ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *error = QStringLiteral("no decoder for the video stream");
        return QImage();
    }
    Ff::Packet packet(av_packet_alloc());
    Ff::Frame frame(av_frame_alloc());
    bool got = false;
    bool draining = false;
    while (!got) {
        if (!draining) {
            const int rc = av_read_frame(input, packet.get());
            if (rc < 0) {
                draining = true;
                avcodec_send_packet(ctx.get(), nullptr);
            } else {
                if (packet->stream_index == index)
                    avcodec_send_packet(ctx.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        const int rc = avcodec_receive_frame(ctx.get(), frame.get());
        if (rc == 0)
            got = true;
        else if (rc == AVERROR_EOF || (draining && rc == AVERROR(EAGAIN)))
            break;
    }
    if (!got || frame->width <= 0 || frame->height <= 0) {
        *error = QStringLiteral("no picture could be decoded");
        return QImage();
    }
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    Ff::Sws sws(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                               frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) {
        *error = QStringLiteral("unsupported picture format");
        return QImage();
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

QString decodeText(const QByteArray &bytes)
{
    // Files we write are UTF-8; older ones may hold single-byte text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool isInside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return clean.startsWith(base) && !clean.mid(base.size()).contains(QLatin1Char('/'));
}

} // namespace

DvdProject::DvdProject() : m_background(AppFolders::resourcePath(QStringLiteral("background.bmp"))) {}

QStringList DvdProject::videoFiles() const
{
    QStringList list;
    for (const DvdVideoEntry &e : m_entries)
        list << e.videoFile;
    return list;
}

void DvdProject::append(const DvdVideoEntry &entry)
{
    m_entries.push_back(entry);
    m_selected = count() - 1;
    m_menuDirty = true;
}

void DvdProject::insert(int index, const DvdVideoEntry &entry)
{
    index = std::clamp(index, 0, count());
    m_entries.insert(m_entries.begin() + index, entry);
    m_menuDirty = true;
}

void DvdProject::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.erase(m_entries.begin() + index);
    if (m_selected >= count())
        m_selected = count() - 1;
    m_menuDirty = true;
}

void DvdProject::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    const DvdVideoEntry e = m_entries[size_t(from)];
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, e);
    m_selected = to;
    m_menuDirty = true;
}

void DvdProject::clear()
{
    m_entries.clear();
    m_selected = 0;
    m_totalSeconds = 0;
    m_menuDirty = true;
}

QString DvdProject::workFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("temp"));
}

QString DvdProject::thumbnailFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("temppic"));
}

QString DvdProject::thumbnailPath(int n)
{
    return thumbnailFolder() + QString::number(n) + QStringLiteral(".bmp");
}

QString DvdProject::newThumbnailPath() const
{
    QSet<QString> used;
    for (const DvdVideoEntry &e : m_entries)
        used.insert(QDir::cleanPath(e.thumbnailFile));
    // Random like the original numbering, but never a number an entry holds;
    // a number whose file exists may belong to a saved project, so those come last.
    QList<int> free;
    QList<int> stale;
    const QString folder = thumbnailFolder();
    for (int n = 0; n < 1000; ++n) {
        const QString path = folder + QString::number(n) + QStringLiteral(".bmp");
        if (used.contains(QDir::cleanPath(path)))
            continue;
        (QFileInfo::exists(path) ? stale : free) << n;
    }
    const QList<int> &pool = free.isEmpty() ? stale : free;
    if (pool.isEmpty())
        return QString();
    return folder + QString::number(pool.at(QRandomGenerator::global()->bounded(int(pool.size())))) +
           QStringLiteral(".bmp");
}

bool DvdProject::addVideo(const QString &videoFile, QString *error)
{
    QString why;
    auto failed = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    Ff::Input input = Ff::openInput(videoFile, &why);
    if (!input)
        return failed(videoFile + QStringLiteral(": ") + why);
    if (input->duration <= 0 || input->duration == AV_NOPTS_VALUE)
        return failed(videoFile + QStringLiteral(": no running time"));
    const QImage picture = firstFrame(input.get(), &why);
    if (picture.isNull())
        return failed(videoFile + QStringLiteral(": ") + why);
    const QString thumbnail = newThumbnailPath();
    if (thumbnail.isEmpty())
        return failed(QStringLiteral("No free thumbnail number left"));
    picture.save(thumbnail, "BMP"); // a failure shows as a missing picture, as before

    DvdVideoEntry entry;
    entry.thumbnailFile = thumbnail;
    entry.videoFile = videoFile;
    entry.sizeText = sizeTextFor(QFileInfo(videoFile).size());
    entry.durationText = durationTextFor(input->duration);
    append(entry);
    return true;
}

void DvdProject::setStandard(const QString &standard)
{
    m_standard = standard;
}

QSize DvdProject::frameSize() const
{
    return isNtsc() ? QSize(720, 480) : QSize(720, 576);
}

void DvdProject::setAspectCode(int code)
{
    m_aspectCode = code;
    m_aspectText = code == 2 ? QStringLiteral("4:3") : QStringLiteral("16:9");
}

void DvdProject::setAspectText(const QString &text)
{
    m_aspectText = text;
    m_aspectCode = text == QLatin1String("4:3") ? 2 : text == QLatin1String("16:9") ? 3 : 1;
}

void DvdProject::setHeader(const QString &text)
{
    m_header = text;
    m_menuDirty = true;
}

void DvdProject::setFooter(const QString &text)
{
    m_footer = text;
    m_menuDirty = true;
}

void DvdProject::setBackground(const QString &path)
{
    m_background = path;
    m_menuDirty = true;
}

QString DvdProject::sizeTextFor(qint64 bytes)
{
    return QString::number(bytes / 1024) + QLatin1Char('k');
}

QString DvdProject::durationTextFor(qint64 microseconds)
{
    return TimeText::hms(microseconds / 1000000);
}

qint64 DvdProject::secondsOf(const QString &text)
{
    // Fixed positions: hh at 1-2, mm at 4-5, ss at 7-8.
    auto field = [&](int pos) -> qint64 {
        const QString part = text.mid(pos, 2);
        if (part.size() != 2 || !part.at(0).isDigit() || !part.at(1).isDigit())
            return -1;
        return part.toInt();
    };
    const qint64 h = field(0);
    const qint64 m = field(3);
    const qint64 s = field(6);
    if (h < 0 || m < 0 || s < 0)
        return 0;
    return h * 3600 + m * 60 + s;
}

qint64 DvdProject::recomputeTotal()
{
    m_totalSeconds = 0;
    for (const DvdVideoEntry &e : m_entries)
        m_totalSeconds += secondsOf(e.durationText);
    return m_totalSeconds;
}

QByteArray DvdProject::temDatBytes() const
{
    QStringList lines{QLatin1String(FileVersion), m_header, m_footer, m_background, QString::number(count())};
    for (const DvdVideoEntry &e : m_entries)
        lines << e.thumbnailFile << e.videoFile << e.sizeText << e.durationText;
    QByteArray bytes;
    for (const QString &line : lines) {
        // A line break inside a text would shift every line after it.
        QString clean = line;
        clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += clean.toUtf8() + "\r\n";
    }
    return bytes;
}

std::optional<DvdProjectFile> DvdProject::parseTemDat(const QByteArray &bytes)
{
    QStringList lines = decodeText(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.size() < 5 || lines.at(0) != QLatin1String(FileVersion))
        return std::nullopt;
    const std::optional<int> n = DecimalText::toInt(lines.at(4));
    if (!n || *n < 0 || qint64(*n) * 4 > lines.size() - 5)
        return std::nullopt;
    DvdProjectFile file;
    file.header = lines.at(1);
    file.footer = lines.at(2);
    file.background = lines.at(3);
    file.entries.reserve(size_t(*n));
    for (int i = 0; i < *n; ++i) {
        const int at = 5 + 4 * i;
        file.entries.push_back({lines.at(at), lines.at(at + 1), lines.at(at + 2), lines.at(at + 3)});
    }
    return file;
}

bool DvdProject::save(const QString &projectFile, QString *message)
{
    const QString temDat = workFolder() + TemDatName;
    QFile out(temDat);
    const QByteArray bytes = temDatBytes();
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    out.close();

    TBackupFile archive;
    if (projectFile.startsWith(QLatin1String("a:"), Qt::CaseInsensitive))
        archive.MaxSize = FloppyVolumeSize;
    QStringList files{temDat};
    for (const DvdVideoEntry &e : m_entries)
        files << e.thumbnailFile;
    const bool ok = written && archive.Backup(files, projectFile);
    if (message)
        *message = ok ? QStringLiteral("Saved DVD project successfully.")
                      : QStringLiteral("Saving DVD project failed or aborted");
    return ok;
}

bool DvdProject::open(const QString &projectFile, QString *message, VolumeQuestion askVolume)
{
    const QString folder = workFolder();
    const QString temDat = folder + TemDatName;
    // A stale "tem.dat" from an earlier project must not pass for this one.
    QFile::remove(temDat);

    TBackupFile archive;
    archive.OnNeedDisk = std::move(askVolume);
    const bool restored = archive.Restore(projectFile, folder);
    std::optional<DvdProjectFile> file;
    if (restored) {
        QFile in(temDat);
        // A real project file is a few kilobytes per entry; refuse absurd sizes.
        if (in.open(QIODevice::ReadOnly) && in.size() < (64 << 20))
            file = parseTemDat(in.readAll());
    }
    if (!file) {
        if (message)
            *message = QStringLiteral("Open file failed or user has canceled");
        return false;
    }

    m_entries.clear();
    m_header = file->header;
    m_footer = file->footer;
    m_background = file->background;
    const QString thumbnails = thumbnailFolder();
    for (DvdVideoEntry &e : file->entries) {
        if (!PictureFile::isPicture(e.thumbnailFile)) {
            // The archive holds a copy of every thumbnail: put it back so that a
            // project moved to another machine keeps its entries. Only our own
            // thumbnail folder is ever written to.
            const QString copy =
                folder +
                QFileInfo(QString(e.thumbnailFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
            if (QFileInfo(copy).fileName().isEmpty() || copy == temDat || !PictureFile::isPicture(copy))
                continue;
            QString place = e.thumbnailFile;
            if (!isInside(place, thumbnails) || QFileInfo::exists(place))
                place = newThumbnailPath();
            if (place.isEmpty() || !QFile::copy(copy, place))
                continue;
            e.thumbnailFile = place;
        }
        m_entries.push_back(e);
    }
    m_selected = count() - 1;
    m_menuDirty = true;
    recomputeTotal();
    return true;
}
