// libFuzzer target: the player's handling of mplayer's output bytes.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "lumevora/player/Core.h"

// Seeds are written only when FUZZ_SEED_DIR is set, as seed0 and seed1. They hold status lines,
// ID_ key=value lines, carriage-return progress lines and repeated lines.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *seeds = std::getenv("FUZZ_SEED_DIR")) {
        const QString dir = QString::fromLocal8Bit(seeds);
        QDir().mkpath(dir);
        const QByteArray samples[] = {
            "AVI file format detected.\nID_VIDEO_ID=0\nID_AUDIO_ID=1\nID_AID_1_LANG=eng\n"
            "Opening video decoder: [ffmpeg] FFmpeg's libavcodec codec family\n"
            "Selected video codec: [ffodivx] vfm: ffmpeg (FFmpeg MPEG-4)\nID_LENGTH=5025.12\n"
            "ID_CLIP_INFO_NAME0=Software\nID_CLIP_INFO_VALUE0=Lavf\nStarting playback...\n"
            "VO: [null] 320x240 => 320x240 Planar YV12 \nA:   0.0 V:   0.0 A-V:  0.007\rA:  -0.1 V: 1\r\n",
            "Cache fill:  5.23% (13710 bytes)\r\nANS_PERCENT_POSITION=45\nICY Info: StreamTitle='Song';\n"
            "same\nsame\nsame\nID_SUBTITLE_ID=0\nID_SID_0_LANG=ita\nAudio: no sound\nVideo: no video\n",
        };
        int n = 0;
        for (const QByteArray &sample : samples) {
            QFile f(dir + QStringLiteral("/seed%1").arg(n++));
            if (f.open(QIODevice::WriteOnly))
                f.write(sample);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new Core is built for each input with a null argument, then fed the bytes.
    Core core(nullptr);
    // Feed in two chunks so that lines split between reads are exercised.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // An odd size gives the extra byte to the second chunk: 7 bytes split into 3 and 4. An empty
    // input gives two empty chunks.
    const qsizetype half = bytes.size() / 2;
    // After both chunks, the stream info rows and the time display are read, so the state that
    // parsing built is used at least once.
    core.handleOutput(bytes.left(half));
    core.handleOutput(bytes.mid(half));
    (void)core.streamInfo().rows();
    (void)core.timeDisplay();
    return 0;
}
