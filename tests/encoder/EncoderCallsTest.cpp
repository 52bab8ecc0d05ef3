// The library's quick calls: text, images, lists, time text, file facts,
// GOP time codes, repeated pictures, and the shipped resources.

#include <cstring>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "common/encoder/Mcl.h"
#include "common/encoder/MpegRepeat.h"
#include "common/encoder/MpegTimecode.h"
#include "common/media/MediaOwners.h"
#include "common/encoder/YuvConvert.h"

namespace {

::testing::Environment *const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Joins the name onto the directory in ORVANTA_RESOURCES, so every shipped file a test opens comes
// from that one place; if the variable is unset, QDir treats the empty path as the current
// directory.
QString resource(const QString &name)
{
    return QDir(qEnvironmentVariable("ORVANTA_RESOURCES")).filePath(name);
}

// Compares only the low 24 bits, so a pixel's alpha byte never stops a match; a qRgb colour
// carries alpha 0xFF, while RGB32 pixels may differ there.
int countPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Grows the box by unioning a 1x1 rect per matching pixel, starting from a null QRect; it stays
// null when no pixel matches, so callers check the counts first.
QRect boxOf(const QImage &image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// ---- text -------------------------------------------------------------------------

TEST(MclTextCalls, DrawsTextWithShadowAtItsPlace)
{
    QImage frame(400, 120, QImage::Format_RGB32);
    frame.fill(Qt::black);
    MclText *text = MclTextCreate();
    MclTextSetFont(text, QStringLiteral("DejaVu Sans"), 36, 1, 0);
    // 0x00BBGGRR: pure red text, pure blue shadow three pixels right and down.
    MclTextSetColor(text, 0x0000FF, 0xFF0000, 0x808080, -1);
    // Only the last two arguments are the three-pixel offsets named in the comment above; the
    // geometry checks below depend on them.
    MclTextShadow(text, 2, 3, 3);
    MclTextOut(&frame, text, 50, 20, QStringLiteral("HIH"));
    const QSize measured = MclTextMeasure(text, QStringLiteral("HIH"));
    MclTextFree(text);

    const QRect red = boxOf(frame, qRgb(255, 0, 0));
    const QRect blue = boxOf(frame, qRgb(0, 0, 255));
    // These minimum counts prove both colours were drawn before their boxes are compared; an empty
    // box would make the bounds checks meaningless.
    ASSERT_GT(countPixels(frame, qRgb(255, 0, 0)), 50);
    ASSERT_GT(countPixels(frame, qRgb(0, 0, 255)), 10);
    // The text box's top-left is (50, 20): glyphs start at or right below it.
    EXPECT_GE(red.left(), 50);
    // Allows up to six pixels of left side bearing before the first glyph's ink starts.
    EXPECT_LE(red.left(), 56);
    EXPECT_GE(red.top(), 20);
    EXPECT_LE(red.bottom(), 20 + measured.height());
    // The shadow lies under the text, shifted by the offsets.
    EXPECT_EQ(blue.right() - red.right(), 3);
    EXPECT_EQ(blue.bottom() - red.bottom(), 3);
    // Transparent background: nothing outside the glyphs was painted.
    EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0u);
    // (48, 30) lies just left of the box at x = 50, inside its rows, so any filled background
    // would colour it.
    EXPECT_EQ(frame.pixel(48, 30) & 0xFFFFFF, 0u);
}

TEST(MclTextCalls, SizeFollowsThePointSizeScaledForMenus)
{
    MclText *text = MclTextCreate();
    MclTextSetFont(text, QStringLiteral("DejaVu Sans"), 18, 1, 0);
    const QSize small = MclTextMeasure(text, QStringLiteral("Holiday 2024"));
    MclTextSetFont(text, QStringLiteral("DejaVu Sans"), 36, 1, 0);
    const QSize large = MclTextMeasure(text, QStringLiteral("Holiday 2024"));
    MclTextFree(text);
    ASSERT_GT(small.width(), 0);
    // Doubling 18 pt to 36 pt should double the width; the 0.15 tolerance absorbs hinting and
    // rounding.
    EXPECT_NEAR(double(large.width()) / small.width(), 2.0, 0.15);
    // 18 pt is 24 px on screen and 17 px after the 100/142 scale.
    EXPECT_GE(small.height(), 17);
    // The range accepts heights from the scaled 17 px up to the unscaled 24 px, so either result
    // passes.
    EXPECT_LE(small.height(), 24);
}

TEST(MclTextCalls, OpaqueBackgroundFillsTheTextBox)
{
    QImage frame(200, 60, QImage::Format_RGB32);
    frame.fill(Qt::black);
    MclText *text = MclTextCreate();
    MclTextSetFont(text, QStringLiteral("DejaVu Sans"), 18, 1, 0);
    MclTextSetColor(text, 0xFFFFFF, 0, 0x808080, 0x00FF00); // green background
    MclTextOut(&frame, text, 10, 10, QStringLiteral("x"));
    MclTextFree(text);
    // (10, 10) is the box's top-left, painted green even though no glyph ink sits there; (5, 5)
    // lies outside and stays black.
    EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(frame.pixel(5, 5) & 0xFFFFFF, 0u);
}

// ---- images -------------------------------------------------------------------------

TEST(MclImageCalls, BmpRoundTripIs24Bit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.bmp"));
    MclImage *image = MclImgCreate();
    // A 33-pixel row takes 99 bytes at 24 bits, padded to 100 on disk, so a wrong stride would
    // shift every later row.
    QImage picture(33, 17, QImage::Format_RGB32); // odd width: rows are padded
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
            picture.setPixel(x, y, qRgb(x * 7, y * 13, 200 - x));
    *MclImgBits(image) = picture;
    ASSERT_NE(MclSimpleWriteImage(image, file, 0xAF100D7C, 0xA1000000, 0xC1D43BFC), 0);
    MclImgFree(image);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // 54 bytes is the 14-byte file header plus the 40-byte info header; offset 28 is the bit
    // count.
    const QByteArray header = raw.read(54);
    ASSERT_EQ(header.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(header[28]), 24); // bits per pixel

    MclImage *back = MclImgCreate();
    ASSERT_NE(MclSimpleReadImage(back, file), 0);
    const QImage read = *MclImgBits(back);
    MclImgFree(back);
    ASSERT_EQ(read.size(), picture.size());
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(read.pixel(x, y) & 0xFFFFFF, picture.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST(MclImageCalls, MissingFileIsNotRead)
{
    MclImage *image = MclImgCreate();
    // Both calls return 0: one reads a file that is not there, the other writes into a directory
    // that is not there.
    EXPECT_EQ(MclSimpleReadImage(image, QStringLiteral("/nonexistent/none.bmp")), 0);
    EXPECT_EQ(MclSimpleWriteImage(image, QStringLiteral("/nonexistent/out.bmp"), 0, 0, 0), 0);
    MclImgFree(image);
}

// ---- lists, time text, file facts ------------------------------------------------------

TEST(MclListCalls, NamesComeBackInOrderAndTruncated)
{
    MclListHandle list = MclListCreate();
    // An empty name is stored like any other entry and comes back as an empty string at index 0.
    MclListAdd(list, QString(), MclListVideo, 0, 0);
    MclListAdd(list, QStringLiteral("/music/é one.mp3"), MclListAudio, 0, 0);
    char buffer[264];
    ASSERT_NE(MclListGetName(list, 1, buffer, sizeof buffer), 0);
    // The name is returned as UTF-8, so the accented character survives the round trip.
    EXPECT_EQ(QString::fromUtf8(buffer), QStringLiteral("/music/é one.mp3"));
    ASSERT_NE(MclListGetName(list, 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // Indexes past the end and below zero return 0.
    EXPECT_EQ(MclListGetName(list, 2, buffer, sizeof buffer), 0);
    EXPECT_EQ(MclListGetName(list, -1, buffer, sizeof buffer), 0);
    char tiny[5];
    // A 5-byte buffer keeps four characters plus the terminator, giving "/mus".
    ASSERT_NE(MclListGetName(list, 1, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "/mus");
    EXPECT_EQ(MclListGetFrameCount(list), 0);
    MclListFree(list);
}

TEST(MclListCalls, SampleCountOfAudioFiles)
{
    MclListHandle list = MclListCreate();
    MclListAdd(list, resource(QStringLiteral("nosound.mp3")), MclListAudio, 0, 0);
    MclListAdd(list, resource(QStringLiteral("nosound.mp3")), MclListAudio, 0, 0);
    // The missing file adds no samples; the expected total counts only the two readable copies.
    MclListAdd(list, QStringLiteral("/nonexistent.mp3"), MclListAudio, 0, 0);
    MclFileInfo info;
    ASSERT_NE(MclGetFileInfo(resource(QStringLiteral("nosound.mp3")), 0, &info, 0, 0), 0);
    // Samples are counted at 48 kHz per file; for a duration of 0.95 s that is 2 * 0.95 * 48000 =
    // 91200, give or take two for rounding.
    EXPECT_NEAR(double(MclListGetSampleCount(list)), 2 * info.duration * 48000, 2.0);
    MclListFree(list);
}

TEST(MclTimeCalls, TimeTextIsHoursMinutesSeconds)
{
    struct Case
    {
        double seconds;
        const char *text;
    };
    // 3661.9 s is 1 h 1 min 1 s with the fraction dropped, not rounded; negative input clamps to
    // zero; 36000 s needs two hour digits.
    for (const Case c : {Case{0, "00:00:00"}, Case{65, "00:01:05"}, Case{3661.9, "01:01:01"},
                         Case{-5, "00:00:00"}, Case{36000, "10:00:00"}}) {
        char buffer[16];
        // Filling with 'x' makes a missing terminator visible to the string compare.
        std::memset(buffer, 'x', sizeof buffer);
        MclMakeTimeStr(c.seconds, buffer);
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
}

TEST(MclFileInfoCalls, AudioFileDuration)
{
    MclFileInfo info;
    ASSERT_NE(MclGetFileInfo(resource(QStringLiteral("nosound.mp3")), 0, &info, 0, 0), 0);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(info.duration, 0.95, 0.1); // about one second
    // A missing file returns 0.
    EXPECT_EQ(MclGetFileInfo(QStringLiteral("/nonexistent.mpg"), 0, &info, 0, 0), 0);
}

// ---- GOP time codes --------------------------------------------------------------------

TEST(GopTimecode, RewritesOnlyTheTimeCode)
{
    struct Case
    {
        int64_t frame;
        AVRational rate;
    };
    // 25 * 3600 + 7 = 90007 frames is one hour and seven frames at 25 fps; 30 * 61 + 29 = 1859
    // frames uses the 30000/1001 rate.
    for (const Case c : {Case{0, {25, 1}}, Case{15, {25, 1}}, Case{25 * 3600 + 7, {25, 1}},
                         Case{30 * 61 + 29, {30000, 1001}}}) {
        // sequence end code noise, then a GOP header with drop flag and closed_gop set
        uint8_t packet[] = {0x00, 0x00, 0x01, 0xB3, 0x12, 0x00, 0x00, 0x01, 0xB8,
                            0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0x00};
        // Patches the packet in place; reading it back at the same rate must give the same frame
        // number.
        mcl::patchGopTimecode(packet, int(sizeof packet), c.frame, c.rate);
        EXPECT_EQ(mcl::readGopTimecode(packet, int(sizeof packet), c.rate), c.frame);
        EXPECT_EQ(packet[9] & 0x80, 0x80);  // drop flag kept
        EXPECT_EQ(packet[12] & 0x40, 0x40); // closed_gop kept
        EXPECT_EQ(packet[4], 0x12);         // bytes outside the header untouched
        EXPECT_EQ(packet[16], 0x00);
    }
}

// ---- repeated pictures ------------------------------------------------------------------

TEST(RepeatPicture, DecodesToExactlyThePictureBefore)
{
    struct Case
    {
        const char *name;
        AVCodecID codec;
        int width, height;
        int flags;
    };
    for (const Case &c : {Case{"MPEG-2 DVD", AV_CODEC_ID_MPEG2VIDEO, 720, 576, 0},
                          Case{"MPEG-2 interlaced", AV_CODEC_ID_MPEG2VIDEO, 720, 480,
                               AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME},
                          Case{"MPEG-1 VCD", AV_CODEC_ID_MPEG1VIDEO, 352, 288, 0}}) {
        SCOPED_TRACE(c.name);
        // One I picture of a busy pattern from the real encoder.
        media::CodecContextPtr enc(avcodec_alloc_context3(avcodec_find_encoder(c.codec)));
        ASSERT_TRUE(enc);
        enc->width = c.width;
        enc->height = c.height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = {1, 25};
        enc->bit_rate = 4000000;
        enc->gop_size = 15;
        enc->flags |= c.flags;
        ASSERT_GE(avcodec_open2(enc.get(), enc->codec, nullptr), 0);
        media::FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = c.width;
        frame->height = c.height;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        // Chroma planes have half the rows for 4:2:0; writing across the whole linesize also fills
        // row padding.
        for (int plane = 0; plane < 3; ++plane) {
            const int h = plane ? c.height / 2 : c.height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < frame->linesize[plane]; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] =
                        uint8_t((x * 7 + y * 13 + plane * 50) ^ (x * y));
        }
        frame->pts = 0;
        media::PacketPtr intra(av_packet_alloc());
        ASSERT_GE(avcodec_send_frame(enc.get(), frame.get()), 0);
        // A null frame flushes the encoder so it emits the single packet at once.
        ASSERT_GE(avcodec_send_frame(enc.get(), nullptr), 0);
        ASSERT_GE(avcodec_receive_packet(enc.get(), intra.get()), 0);

        std::vector<uint8_t> repeat = mcl::repeatPicture(intra->data, intra->size, c.width, c.height, 1);
        ASSERT_FALSE(repeat.empty());
        // The repeat is expected to carry temporal reference 1, the value passed as the last
        // argument.
        EXPECT_EQ(mcl::readTemporalReference(repeat.data(), int(repeat.size())), 1);
        // Far smaller than a coded picture.
        EXPECT_LT(repeat.size(), size_t(intra->size) / 4);

        media::CodecContextPtr dec(avcodec_alloc_context3(avcodec_find_decoder(c.codec)));
        // With these flags the decoder fails on bitstream errors instead of concealing them, so a
        // malformed repeat cannot pass by being patched over.
        dec->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM;
        ASSERT_GE(avcodec_open2(dec.get(), dec->codec, nullptr), 0);
        media::PacketPtr second(av_packet_alloc());
        // av_new_packet adds the zeroed input padding the decoder needs past the data, which the
        // vector lacks.
        ASSERT_GE(av_new_packet(second.get(), int(repeat.size())), 0);
        std::memcpy(second->data, repeat.data(), repeat.size());
        std::vector<std::vector<uint8_t>> pictures;
        media::FramePtr out(av_frame_alloc());
        // Drains every ready frame, copying only the visible width of each row so linesize padding
        // cannot affect the comparison.
        auto receive = [&] {
            while (avcodec_receive_frame(dec.get(), out.get()) >= 0) {
                EXPECT_EQ(out->decode_error_flags, 0);
                std::vector<uint8_t> bytes;
                for (int plane = 0; plane < 3; ++plane) {
                    const int w = plane ? c.width / 2 : c.width;
                    const int h = plane ? c.height / 2 : c.height;
                    for (int y = 0; y < h; ++y)
                        bytes.insert(bytes.end(), out->data[plane] + y * out->linesize[plane],
                                     out->data[plane] + y * out->linesize[plane] + w);
                }
                pictures.push_back(std::move(bytes));
                // Unreferenced so the same frame can receive the next picture.
                av_frame_unref(out.get());
            }
        };
        ASSERT_GE(avcodec_send_packet(dec.get(), intra.get()), 0);
        receive();
        ASSERT_GE(avcodec_send_packet(dec.get(), second.get()), 0);
        receive();
        // Flushing releases any picture the decoder still holds.
        avcodec_send_packet(dec.get(), nullptr);
        receive();
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

TEST(RepeatPicture, NothingWithoutAPictureToFollow)
{
    const uint8_t sequenceOnly[] = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x13};
    // No picture follows the sequence header, so nothing can be repeated; null input with zero
    // length also yields an empty result.
    EXPECT_TRUE(mcl::repeatPicture(sequenceOnly, int(sizeof sequenceOnly), 720, 576, 1).empty());
    EXPECT_TRUE(mcl::repeatPicture(nullptr, 0, 720, 576, 1).empty());
}

// ---- colour conversion ------------------------------------------------------------------

TEST(YuvConversion, StudioRangeBt601)
{
    struct Case
    {
        QRgb rgb;
        int y, u, v;
    };
    // Reference values of BT.601 studio range (16..235, 16..240).
    const Case cases[] = {{qRgb(255, 255, 255), 235, 128, 128}, {qRgb(0, 0, 0), 16, 128, 128},
                          {qRgb(255, 0, 0), 82, 90, 240},       {qRgb(0, 255, 0), 145, 54, 34},
                          {qRgb(0, 0, 255), 41, 240, 110},      {qRgb(128, 128, 128), 126, 128, 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rgb);
        // A 6x4 image gives 3x2 chroma samples under 4:2:0, matching the buffer sizes and strides
        // passed below.
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(c.rgb);
        uint8_t y[6 * 4], u[3 * 2], v[3 * 2];
        mcl::rgb32ToYuv420(image.constBits(), int(image.bytesPerLine()), 6, 4, y, 6, u, 3, v, 3);
        // Grey 128 maps to 16 + 219 * 128 / 255 ≈ 125.9, hence 126; every sample may be off by
        // one.
        for (uint8_t value : y)
            EXPECT_NEAR(value, c.y, 1);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(u[i], c.u, 1);
            EXPECT_NEAR(v[i], c.v, 1);
        }
    }
}

TEST(YuvConversion, ChromaIsTheMeanOfEachBlock)
{
    // Left block: red over blue; right block: all green. Luma stays per pixel.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    uint8_t y[8], u[2], v[2];
    mcl::rgb32ToYuv420(image.constBits(), int(image.bytesPerLine()), 4, 2, y, 4, u, 2, v, 2);
    EXPECT_NEAR(y[0], 82, 1);
    // With a luma stride of 4, y[4] is row 1, column 0 (blue) and y[2] is row 0, column 2 (green).
    EXPECT_NEAR(y[4], 41, 1);
    EXPECT_NEAR(y[2], 145, 1);
    // mean of red and blue is (127.5, 0, 127.5)
    EXPECT_NEAR(u[0], 165, 1);
    EXPECT_NEAR(v[0], 175, 1);
    EXPECT_NEAR(u[1], 54, 1);
    EXPECT_NEAR(v[1], 34, 1);
}

// ---- shipped resources -------------------------------------------------------------------

TEST(ShippedResources, PicturesHaveTheirSizesAndColours)
{
    struct Case
    {
        QString file;
        QSize size;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("background.bmp"), {720, 576}},   {QStringLiteral("first0.bmp"), {720, 576}},
        {QStringLiteral("first1.bmp"), {720, 576}},       {QStringLiteral("menu/arrow1pre.bmp"), {30, 30}},
        {QStringLiteral("menu/arrow1nex.bmp"), {30, 30}}, {QStringLiteral("menu/arrow2pre.bmp"), {30, 30}},
        {QStringLiteral("menu/arrow2nex.bmp"), {30, 30}}, {QStringLiteral("menu/arrow3pre.bmp"), {30, 30}},
        {QStringLiteral("menu/arrow3nex.bmp"), {30, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile raw(resource(c.file));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // Byte 28 of the 54-byte header is the bit count, so each resource must be stored at 24
        // bits.
        EXPECT_EQ(uint8_t(raw.read(54)[28]), 24);
        const QImage image(resource(c.file));
        ASSERT_EQ(image.size(), c.size);
        if (c.file.startsWith(QLatin1String("menu/"))) {
            // Menu arrows use 0x010101 as their backdrop colour, found at the top-left corner.
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x010101u);
            // More than 60 of the 900 pixels differ from the backdrop.
            EXPECT_GT(30 * 30 - countPixels(image, qRgb(1, 1, 1)), 60); // an arrow is drawn
        }
    }
    const QImage background(resource(QStringLiteral("background.bmp")));
    // The background consists of that same colour and nothing else.
    EXPECT_EQ(countPixels(background, qRgb(1, 1, 1)), 720 * 576);
    // Each pair points both ways.
    for (int k = 1; k <= 3; ++k) {
        const QImage pre(resource(QStringLiteral("menu/arrow%1pre.bmp").arg(k)));
        const QImage next(resource(QStringLiteral("menu/arrow%1nex.bmp").arg(k)));
        // The previous arrow must equal the next arrow flipped horizontally; converting both sides
        // first gives them one format before comparing.
        EXPECT_EQ(pre.convertToFormat(QImage::Format_RGB32),
                  next.mirrored(true, false).convertToFormat(QImage::Format_RGB32));
        // The two arrows must still differ, so a symmetric drawing fails.
        EXPECT_NE(pre.convertToFormat(QImage::Format_RGB32), next.convertToFormat(QImage::Format_RGB32));
    }
}

} // namespace
