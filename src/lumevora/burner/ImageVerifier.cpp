/*
 * Checks a written ISO 9660 image, file by file, against the folders it was made of. verifyFile
 * and verifyRanges both end in verify. verify wraps the caller's range reader in a libisofs data
 * source and imports the image's tree. It then lists the source files with sourceFiles and, for
 * each one, finds the matching node, compares sizes and then bytes. Results go into a Summary and,
 * when set, to the onStart and onFile callbacks; isCancelled is polled before each file.
 * ImageOwner and StreamOwner release the libisofs objects on every return path.
 */
#include "lumevora/burner/ImageVerifier.h"

#include <cstring>
#include <memory>
#include <mutex>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "lumevora/burner/BurnTexts.h"

extern "C" {
#include <libisofs/libisofs.h>
}

namespace {

void initLibisofs()
{
    // call_once runs the library set-up a single time per process, even when several checks start
    // on different threads.
    static std::once_flag once;
    std::call_once(once, [] {
        iso_init();
        // Problems come back as return codes; nothing goes to our stderr.
        iso_set_msgs_severities(const_cast<char *>("NEVER"), const_cast<char *>("NEVER"),
                                const_cast<char *>("libisofs : "));
    });
}

// The reader needs no opening or closing of its own, so both hooks just report success.
int readerOpen(IsoDataSource *)
{
    return 1;
}
int readerClose(IsoDataSource *)
{
    return 1;
}
int readerBlock(IsoDataSource *src, uint32_t lba, uint8_t *buffer)
{
    auto *reader = static_cast<ImageVerifier::RangeReader *>(src->data);
    // Block numbers count 2048-byte sectors, so block 16 is read from byte 32768. A short or
    // failed read becomes ISO_DATA_SOURCE_FAILURE for libisofs.
    return (*reader)(qint64(lba) * 2048, reinterpret_cast<char *>(buffer), 2048) ? 1
                                                                                 : ISO_DATA_SOURCE_FAILURE;
}
void readerFree(IsoDataSource *src)
{
    // Deletes the copy of the reader that newRangeSource made.
    delete static_cast<ImageVerifier::RangeReader *>(src->data);
}

IsoDataSource *newRangeSource(const ImageVerifier::RangeReader &reader)
{
    // calloc zeroes the fields not set below. The single reference belongs to the ImageOwner in
    // verify.
    auto *src = static_cast<IsoDataSource *>(std::calloc(1, sizeof(IsoDataSource)));
    src->version = 0;
    src->refcount = 1;
    src->open = readerOpen;
    src->close = readerClose;
    src->read_block = readerBlock;
    src->free_data = readerFree;
    // The source holds its own copy of the reader, which readerFree deletes.
    src->data = new ImageVerifier::RangeReader(reader);
    return src;
}

// ISO 9660 names may carry a ";1" version and other case.
IsoNode *findChild(IsoDir *dir, const QString &name)
{
    IsoDirIter *iter = nullptr;
    if (iso_dir_get_children(dir, &iter) < 0)
        return nullptr;
    IsoNode *found = nullptr;
    IsoNode *node = nullptr;
    while (iso_dir_iter_next(iter, &node) == 1) {
        QString child = QString::fromUtf8(iso_node_get_name(node));
        // The ";1" version is stripped before the case-insensitive compare, so "VTS_01_1.VOB;1"
        // matches "vts_01_1.vob". The first match wins.
        const qsizetype semicolon = child.lastIndexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            child.truncate(semicolon);
        if (child.compare(name, Qt::CaseInsensitive) == 0) {
            found = node;
            break;
        }
    }
    // The iterator is freed whether or not a match was found.
    iso_dir_iter_free(iter);
    return found;
}

IsoNode *findPath(IsoDir *root, const QString &path)
{
    IsoNode *node = reinterpret_cast<IsoNode *>(root);
    // Empty parts are skipped, so "/VIDEO_TS/VIDEO_TS.IFO" and "VIDEO_TS//VIDEO_TS.IFO" walk the
    // same nodes, and an empty path returns the root itself.
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Descending through a file yields nullptr.
        if (iso_node_get_type(node) != LIBISO_DIR)
            return nullptr;
        node = findChild(reinterpret_cast<IsoDir *>(node), part);
        if (!node)
            return nullptr;
    }
    return node;
}

struct ImageOwner
{
    IsoImage *image = nullptr;
    IsoReadOpts *opts = nullptr;
    IsoDataSource *source = nullptr;
    // Only the members that were set are released, so an early return after a failed step frees
    // just what exists.
    ~ImageOwner()
    {
        if (image)
            iso_image_unref(image);
        if (opts)
            iso_read_opts_free(opts);
        if (source)
            iso_data_source_unref(source);
    }
};

struct StreamOwner
{
    IsoStream *stream = nullptr;
    bool open = false;
    ~StreamOwner()
    {
        // The stream is closed only after iso_stream_open succeeded.
        if (open)
            iso_stream_close(stream);
    }
};

} // namespace

QList<ImageVerifier::FileResult> ImageVerifier::sourceFiles(const QList<ImageTree> &trees)
{
    QList<FileResult> files;
    for (const ImageTree &tree : trees) {
        const QDir root(tree.sourceFolder);
        QStringList paths;
        QDirIterator it(tree.sourceFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        // Sorting gives each tree a stable order, so files are checked and reported in the same
        // order on every run.
        paths.sort();
        // The image path is given one leading "/" and no trailing one. "VIDEO_TS/" becomes
        // "/VIDEO_TS", and the source file VIDEO_TS.IFO under it gets the disc path
        // "/VIDEO_TS/VIDEO_TS.IFO".
        QString base = tree.imagePath;
        if (!base.startsWith(QLatin1Char('/')))
            base.prepend(QLatin1Char('/'));
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        for (const QString &path : paths)
            files.append({base + QLatin1Char('/') + root.relativeFilePath(path), path, Burn::Matched});
    }
    return files;
}

ImageVerifier::Summary ImageVerifier::verifyFile(const QString &imageFile, const QList<ImageTree> &trees)
{
    // The QFile is shared, so the lambda and every copy of it made for the data source read the
    // same open file.
    auto file = std::make_shared<QFile>(imageFile);
    if (!file->open(QIODevice::ReadOnly)) {
        Summary summary;
        summary.error = QStringLiteral("Cannot read the image ") + QDir::toNativeSeparators(imageFile);
        return summary;
    }
    return verify([file](qint64 offset, char *buffer,
                         qint64 size) { return file->seek(offset) && file->read(buffer, size) == size; },
                  trees);
}

ImageVerifier::Summary ImageVerifier::verifyRanges(RangeReader reader, const QList<ImageTree> &trees)
{
    return verify(std::move(reader), trees);
}

ImageVerifier::Summary ImageVerifier::verify(RangeReader reader, const QList<ImageTree> &trees)
{
    initLibisofs();
    Summary summary;
    ImageOwner owner;
    owner.source = newRangeSource(reader);
    // Summary.opened stays false on every error before the import succeeds, which tells an
    // unreadable image apart from failed files.
    if (iso_image_new("verify", &owner.image) < 0 || iso_read_opts_new(&owner.opts, 0) < 0) {
        summary.error = QStringLiteral("Out of memory");
        return summary;
    }
    const int imported = iso_image_import(owner.image, owner.source, owner.opts, nullptr);
    if (imported < 0) {
        summary.error = QStringLiteral("The written image has no readable ISO 9660 tree (libisofs error %1)")
                            .arg(imported, 0, 16);
        return summary;
    }
    summary.opened = true;

    QList<FileResult> files = sourceFiles(trees);
    summary.fileCount = int(files.size());
    // onStart learns the count before any file is compared.
    if (onStart)
        onStart(summary.fileCount);
    IsoDir *root = iso_image_get_root(owner.image);
    constexpr qint64 Chunk = 1024 * 1024;
    // Both 1 MiB buffers are allocated once and reused for every file.
    QByteArray sourceBuffer(Chunk, Qt::Uninitialized);
    QByteArray discBuffer(Chunk, Qt::Uninitialized);

    for (int i = 0; i < files.size(); ++i) {
        // Cancellation is checked between files, not inside one. The returned summary keeps the
        // counts reached so far, with cancelled set.
        if (isCancelled && isCancelled()) {
            summary.cancelled = true;
            return summary;
        }
        FileResult &file = files[i];
        file.status = [&]() -> int {
            QFile input(file.sourcePath);
            // The source is opened first, so an unreadable source reports SourceUnreadable even
            // when the disc side is also missing.
            if (!input.open(QIODevice::ReadOnly))
                return Burn::SourceUnreadable;
            IsoNode *node = findPath(root, file.discPath);
            if (!node || iso_node_get_type(node) != LIBISO_FILE)
                return Burn::DestinationUnreadable;
            StreamOwner stream;
            stream.stream = iso_file_get_stream(reinterpret_cast<IsoFile *>(node));
            if (!stream.stream)
                return Burn::DestinationUnreadable;
            // Sizes are compared before any bytes, so a truncated copy reports SizeMismatch
            // without reading.
            if (iso_stream_get_size(stream.stream) != input.size())
                return Burn::SizeMismatch;
            // The file's extents are read straight from the image in large
            // pieces; libisofs' own stream reads one block per call.
            int sectionCount = 0;
            iso_file_section *sections = nullptr;
            // The extents come from the imported image, and a section's block times 2048 is its
            // byte offset. A 2.5 MiB section is compared in pieces of 1 MiB, 1 MiB and 0.5 MiB.
            // The source is read on in step with the sections, so they must follow the file's
            // order.
            if (iso_file_get_old_image_sections(reinterpret_cast<IsoFile *>(node), &sectionCount, &sections,
                                                0) == 1 &&
                sectionCount > 0) {
                // The section array is released with free on every return from this branch.
                const std::unique_ptr<iso_file_section, decltype(&std::free)> owned(sections, &std::free);
                for (int s = 0; s < sectionCount; ++s) {
                    qint64 offset = qint64(sections[s].block) * 2048;
                    qint64 left = sections[s].size;
                    while (left > 0) {
                        const qint64 want = std::min(left, Chunk);
                        if (input.read(sourceBuffer.data(), want) != want)
                            return Burn::SourceUnreadable;
                        if (!reader(offset, discBuffer.data(), want))
                            return Burn::DestinationUnreadable;
                        if (std::memcmp(sourceBuffer.constData(), discBuffer.constData(), size_t(want)) != 0)
                            return Burn::ContentMismatch;
                        offset += want;
                        left -= want;
                    }
                }
                return Burn::Matched;
            }
            // Without sections the file is read through libisofs' stream. An empty file has no
            // bytes to compare and ends as Matched on either path.
            if (iso_stream_open(stream.stream) < 0)
                return Burn::DestinationUnreadable;
            stream.open = true;
            qint64 left = input.size();
            while (left > 0) {
                const qint64 want = std::min(left, Chunk);
                if (input.read(sourceBuffer.data(), want) != want)
                    return Burn::SourceUnreadable;
                qint64 got = 0;
                // iso_stream_read may return fewer bytes than asked, so the piece is filled by
                // repeated reads. A result of 0 or less means the stream ended or failed early.
                while (got < want) {
                    const int n = iso_stream_read(stream.stream, discBuffer.data() + got, size_t(want - got));
                    if (n <= 0)
                        return Burn::DestinationUnreadable;
                    got += n;
                }
                if (std::memcmp(sourceBuffer.constData(), discBuffer.constData(), size_t(want)) != 0)
                    return Burn::ContentMismatch;
                left -= want;
            }
            return Burn::Matched;
        }();
        // Only files that do not match go into failures.
        if (file.status == Burn::Matched)
            ++summary.matched;
        else
            summary.failures.append(file);
        // onFile gets a 1-based index, so the last file reports fileCount of fileCount.
        if (onFile)
            onFile(file, i + 1, summary.fileCount);
    }
    return summary;
}
