/*
 * Describes each output format and turns the settings into the one a run uses. The six disc kinds
 * come from a fixed table numbered 1 to 6, and MP4 kinds are built on demand at 25 or 30 frames
 * per second. outputKind() picks between the two and puts the user's DVD bit rates into DVD kinds.
 * The remaining functions check output names and derive stream file names and caption and pixel
 * scaling from a kind.
 */
#include "pictavio/render/ConversionSettings.h"

#include <numeric>

namespace {
constexpr double NtscRate = 30000.0 / 1001.0;

const OutputKind Kinds[6] = {
    {1, "NTSC DVD(720*480)", 720, 480, 29, true, NtscRate, 4, true, {0, 0, 0, 0}, 48000},
    {2, "NTSC SVCD(480*480)", 480, 480, 29, true, NtscRate, 3, false, {2375, 2420, 1982, 0}, 44100},
    {3, "NTSC VCD(352*240)", 352, 240, 29, false, NtscRate, 1, false, {1150, 1151, 0, -1}, 44100},
    {4, "PAL DVD(720*576)", 720, 576, 25, true, 25.0, 4, true, {0, 0, 0, 0}, 48000},
    {5, "PAL SVCD(480*576)", 480, 576, 25, true, 25.0, 3, false, {2375, 2420, 1982, 0}, 44100},
    {6, "PAL VCD(352*288)", 352, 288, 25, false, 25.0, 1, false, {1150, 1151, 0, -1}, 44100},
};
} // namespace

std::optional<OutputKind> OutputKind::byNumber(int kind)
{
    // Numbers outside 1..6 give no kind, so callers choose their own fallback.
    if (kind < 1 || kind > 6)
        return std::nullopt;
    return Kinds[kind - 1];
}

std::optional<OutputKind> OutputKind::mp4Kind(int kind, int framesPerSecond)
{
    if (!ConversionSettings::isMp4(kind) || (framesPerSecond != 25 && framesPerSecond != 30))
        return std::nullopt;
    // Codec value 5 is H.264; the video bit rates are unused (constant quality).
    OutputKind k{kind,  "HD 1080p MP4 (1920*1080)", 1920, 1080,  framesPerSecond,
                 false, double(framesPerSecond),    5,    false, {0, 0, 0, 0},
                 48000};
    // Any other MP4 kind number keeps the 1080p size set above.
    if (kind == 8) {
        k.caption = "HD 720p MP4 (1280*720)";
        k.width = 1280;
        k.height = 720;
    }
    k.mp4 = true;
    k.audioBitRate = 192;
    return k;
}

double OutputKind::captionScale() const
{
    // Disc NTSC kinds store 29, so both 29 and 30 count as NTSC. For example, 1080 lines at 30
    // give 1080/480 = 2.25, and at 25 give 1080/576 = 1.875.
    const bool ntscRate = framesPerSecond == 30 || framesPerSecond == 29;
    return double(height) / (ntscRate ? 480.0 : 576.0);
}

PixelAspect OutputKind::pixelAspect(int aspect) const
{
    int displayWide = 0, displayHigh = 0;
    // MP4 is forced to case 1, which falls to the default: square pixels, whatever aspect was
    // asked for.
    switch (mp4 ? 1 : aspect) {
    case 2:
        displayWide = 4, displayHigh = 3;
        break;
    case 3:
        displayWide = 16, displayHigh = 9;
        break;
    case 4:
        displayWide = 221, displayHigh = 100;
        break;
    default:
        return {};
    }
    if (width <= 0 || height <= 0)
        return {};
    // The frame's W x H pixels fill a displayWide : displayHigh screen.
    const int num = displayWide * height;
    const int den = displayHigh * width;
    // Reduces the ratio to lowest terms. For example, 720×480 at 4:3 gives 1920:2160, whose gcd is
    // 240, leaving 8:9.
    const int divisor = std::gcd(num, den);
    return {num / divisor, den / divisor};
}

int ConversionSettings::mp4Rate() const
{
    if (mp4FramesPerSecond == 25 || mp4FramesPerSecond == 30)
        return mp4FramesPerSecond;
    const std::optional<OutputKind> disc = OutputKind::byNumber(discKind);
    // This applies when the stored rate is neither 25 nor 30. It follows the disc kind, and an
    // unknown disc kind gives 25.
    return disc && disc->ntsc() ? 30 : 25;
}

OutputKind ConversionSettings::outputKind() const
{
    if (const std::optional<OutputKind> mp4 = OutputKind::mp4Kind(kind, mp4Rate()))
        return *mp4;
    // An unknown kind number falls back to the first table entry.
    OutputKind k = OutputKind::byNumber(kind).value_or(Kinds[0]);
    // DVD rows hold zeros in the table. The rates always come from the settings.
    if (k.dvdBitRates) {
        k.bitRate[0] = dvdBitRate;
        k.bitRate[1] = dvdMaximum;
        k.bitRate[2] = dvdMinimum;
        k.bitRate[3] = 0;
    }
    return k;
}

QString ConversionSettings::checkOutputName(const QString &name)
{
    // Taken as given: blanks at either end are part of a file name.
    if (name.size() < 4)
        return QStringLiteral("Output file name error.");
    const QString upper = name.toUpper();
    // The comparison ignores case, so "A.Mpg" passes. A name of exactly ".mpg" passes the length
    // check too.
    if (!upper.endsWith(QLatin1String(".MPG")) && !upper.endsWith(QLatin1String(".MPEG")))
        return QStringLiteral(
            "You have to type the .mpeg extension after the file name that you want to save "
            "after the conversion. Such as abc.mpg or abc.mpeg");
    return QString();
}

QString ConversionSettings::checkOutputName(const QString &name, int kind)
{
    if (!isMp4(kind))
        return checkOutputName(name);
    if (name.size() < 4)
        return QStringLiteral("Output file name error.");
    if (!name.toUpper().endsWith(QLatin1String(".MP4")))
        return QStringLiteral("You have to type the .mp4 extension after the file name that you want to save "
                              "after the conversion. Such as abc.mp4");
    return QString();
}

QString ConversionSettings::fileFilter(int kind)
{
    return isMp4(kind) ? QStringLiteral("MP4 file (*.mp4)") : QStringLiteral("Mpeg file (*.mpg)");
}

QString ConversionSettings::defaultExtension(int kind)
{
    return isMp4(kind) ? QStringLiteral(".mp4") : QStringLiteral(".mpg");
}

QString ConversionSettings::streamName(const QString &outputFile, const QString &extension)
{
    // Only the file name part is cut, so "my.photos/show.mpg" stays in its folder.
    const qsizetype slash =
        qMax(outputFile.lastIndexOf(QLatin1Char('/')), outputFile.lastIndexOf(QLatin1Char('\\')));
    // The first dot after the slash is used, so "a/show.tar.mpg" becomes "a/show" plus the
    // extension. A name with no dot simply gets the extension appended.
    const qsizetype dot = outputFile.indexOf(QLatin1Char('.'), slash + 1);
    return (dot >= 0 ? outputFile.left(dot) : outputFile) + extension;
}
