#pragma once

#include <QString>

#include "common/media/MediaOwners.h"

/**
 * @brief Opening media for reading: local files only.
 *
 * Project files name local files; a name such as "http://…", "concat:…" or
 * "subfile:…" would make FFmpeg fetch from the network or splice other files,
 * so such names are refused, and FFmpeg's protocols are limited to "file" for
 * the input and everything it opens in turn (playlists, references).
 */
namespace media {

/** True when FFmpeg would read @p fileName through a protocol other than a
 *  plain local file ("scheme:" in front; a one-letter drive name excepted). */
bool isProtocolName(const QString &fileName);

/**
 * @brief Opens @p fileName as a local media file and reads its stream
 * information.
 *
 * Null on failure with @p error set to a readable reason and @p code (when
 * given) to the AVERROR code.
 */
InputFormatPtr openLocalInput(const QString &fileName, QString *error, int *code = nullptr);

/** Opens a decoder for @p stream (@p threads 0: the library chooses);
 *  null with @p error set on failure. */
CodecContextPtr openDecoder(const AVStream *stream, int threads, QString *error, int *code = nullptr);

/** The clockwise quarter turn (0, 90, 180 or 270) that shows @p stream's
 *  pictures upright: from its display matrix, else its "rotate" tag. */
int streamRotation(const AVStream *stream);

/** The turn of the first video stream of the local file @p fileName; 0 when
 *  it has none or the file cannot be read. */
int videoRotation(const QString &fileName);

} // namespace media
