#include "lumevora/menus/MenuVideo.h"

#include <array>
#include <memory>

#include <QFileInfo>

#include "common/encoder/Mcl.h"
#include "lumevora/menus/MenuText.h"

namespace MenuVideo {

namespace {

struct EncoderFree
{
    void operator()(MclEncoder *handle) const { MclFree(handle); }
};
struct ListFree
{
    void operator()(MclList *list) const { MclListFree(list); }
};

} // namespace

bool encode(const Request &request, QString *error)
{
    const QSize frameSize = MenuGeometry::frameSize(request.standard);
    bool framePending = true;

    std::unique_ptr<MclEncoder, EncoderFree> handle(MclCreate());
    if (!handle) {
        if (error)
            *error = QStringLiteral("The MPEG encoder could not be created.");
        return false;
    }
    std::unique_ptr<MclList, ListFree> videoList(MclListCreate());
    std::unique_ptr<MclList, ListFree> audioList(MclListCreate());
    MclHandle h = handle.get();
    MclListHandle audio = audioList.get();

    MclAssignVideoSource(h, [&](MclSource *source, intptr_t) {
        if (!framePending) {
            MclSourceFinished(source);
            return;
        }
        QImage frame(frameSize, QImage::Format_RGB32);
        frame.fill(Qt::black);
        if (!request.page.isNull()) {
            QImage page = request.page.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < qMin(page.height(), frame.height()); ++y)
                std::copy_n(reinterpret_cast<const QRgb *>(page.constScanLine(y)),
                            qMin(page.width(), frame.width()), reinterpret_cast<QRgb *>(frame.scanLine(y)));
        }
        framePending = false;
        MclSourceSetDIB(source, frame);
        MclSourceSetFrameRate(source, 1.0 / 3.0); // one still for three seconds
    });
    MclAssignVideoFunc(h, [&](intptr_t, QImage *frame, intptr_t) {
        MenuText::draw(frame, request.style, request.standard);
    });
    MclAssignAudioSource(h, [audio](MclSource *source, int index) {
        std::array<char, 264> name{};
        if (MclListGetName(audio, index, name.data(), int(name.size())))
            MclSourceSetFile(source, QString::fromUtf8(name.data()));
        else
            MclSourceFinished(source);
    });
    MclAssignAudioFunc(h, [](intptr_t, void *, intptr_t) {});
    MclAssignProgress(h, [](MclHandle, int, int64_t, int64_t) {});
    // The library's complaints are reported with the result, not asked about.
    QString note;
    MclAssignError(h, [&note](MclHandle handle, int, int *action) {
        if (note.isEmpty())
            note = QStringLiteral("#372:") + MclGetErrorStr(handle);
        if (action)
            *action = 2;
    });

    MclListAdd(videoList.get(), QString(), MclListVideo, 0, 0);
    MclListAdd(audio, request.silentAudio, MclListAudio, 0, 0);
    MclListGetFrameCount(videoList.get());
    MclListGetSampleCount(audio);

    MclVideoSetFileName(h, request.output);
    MclAudioSetFileName(h, request.output);
    MclSetFormatPreset(h, 2, request.standard == VideoStandard::Ntsc ? 1 : 0);
    MclVideoSetAspectRatio(h, request.aspectCode);

    MclConvert(h);
    if (error && !note.isEmpty())
        *error = note;
    else if (MclGetError(h) != 0 && error)
        *error = MclGetErrorStr(h);
    // The library may recover from an error (action 2) and still write a
    // usable file; only a missing or empty file ends the build here.
    const QFileInfo written(request.output);
    if (!written.isFile() || written.size() == 0) {
        if (error && error->isEmpty())
            *error = QStringLiteral("No menu video was written to ") + request.output;
        return false;
    }
    return true;
}

} // namespace MenuVideo
