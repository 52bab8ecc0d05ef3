#pragma once

#include <future>

#include <functional>
#include <memory>
#include <optional>

#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

#include "common/imaging/JpegReader.h"
#include "pictavio/pictures/PictureList.h"
#include "pictavio/render/ConversionSettings.h"
#include "pictavio/render/PanZoom.h"

class TransitionEngine;
namespace media {
class VideoClip;
}

/**
 * @brief Produces the video frames of a slideshow, one per call, for the
 * encoder's video source.
 *
 * Timeline per picture with S = transition seconds x F + 1 frames: one frame
 * still showing the previous image, S - 2 transition frames, and one still of
 * the whole picture that the encoder holds for the interval through a lowered
 * source frame rate (rateAfterFrame()). A picture with transition seconds 0
 * cuts straight to the picture and holds it for its interval. A picture
 * with pan and zoom has no still: its segment is the transition and then
 * round(interval x output rate) frames, each drawn from the photo at its
 * point of the motion, which runs over the whole segment. Each picture
 * file is decoded and fitted once: the next one on a helper thread while the
 * current one is shown, as a held still leaves the encoder almost idle.
 *
 * A video file plays as a clip: the transition brings in its first frame,
 * then round(length x output rate) frames follow, each the clip's frame of
 * that moment fitted like a photo; the next transition starts from its last.
 */
class FrameRenderer
{
public:
    struct Options
    {
        int width = 720;
        int height = 576;
        int framesPerSecond = 25;
        int resampleFilter = 2;
        bool fadeFromPrevious = true;
        /** The shape of the output's pixels on the display: pictures are
         *  fitted so that they keep their own shape there. */
        PixelAspect pixelAspect;
        QString firstFrame; ///< picture shown as the very first frame, or empty
        /** Pan and zoom: each picture's own choice, or every picture
         *  moving (those without their own rectangles automatically), or none. */
        using Motion = PanZoomChoice;
        Motion motion = Motion::FromProject;
        /** The encoder's frames per second (29.97 for NTSC), which moving
         *  pictures are made at; 0 takes framesPerSecond. */
        double outputRate = 0;
    };

    FrameRenderer(const PictureList &pictures, const Options &options);
    ~FrameRenderer();

    /** Seconds of video the frames make, as an encoder that starts at the
     *  output rate plays them with the rates rateAfterFrame() sets. */
    double durationSeconds() const;
    /** Frames of all picture segments (the first frame not counted). */
    int totalFrames() const { return m_totalFrames; }
    int framesDelivered() const { return m_delivered; }
    /** Position of the picture being shown, -1 before the first. */
    int currentPicture() const { return m_current; }
    /** True once a frame was asked for after the last one: the encoder has
     *  then written the last still for its whole interval. */
    bool finished() const { return m_finished; }
    /** False while a picture's still frame is being produced. */
    bool cancelEnabled() const { return m_cancelEnabled; }

    /** The next frame (W x H), or nullptr when the show is over. The image
     *  stays valid until the next call. */
    const QImage *produce();
    /** After a frame was handed over: the source frame rate to set from now
     *  on, when it changes (1 / interval for a still, F after it). */
    std::optional<double> rateAfterFrame();

    /** Called with a text for every picture that cannot be read (shown black). */
    std::function<void(const QString &)> onWarning;

    /** Size of a w x h picture (square pixels) fitted into W x H pixels of
     *  shape @p pixel so that it keeps its shape on the display, placed in
     *  the middle (the rectangle inside the W x H canvas). */
    static QRect fitRect(int w, int h, int W, int H, PixelAspect pixel = {});
    /** The picture fitted into a black W x H canvas: scaled with @p filter
     *  1..9, otherwise cropped or extended to the fitted size. */
    static QImage compose(const QImage &picture, int W, int H, int filter, PixelAspect pixel = {});
    /** Loads and composes a picture file, turned upright as its orientation
     *  tag says; a null image when it cannot be read. Large JPEG files are
     *  decoded at a reduced size (1/2, 1/4 or 1/8) when that is still at least
     *  twice the fitted size and the filter scales anyway; smaller ones at
     *  full size. */
    static QImage loadComposed(const QString &fileName, int W, int H, int filter, PixelAspect pixel = {});
    /** The first-frame picture: resampled to exactly W x H (filter 2). */
    static QImage loadFirstFrame(const QString &fileName, int W, int H);

    /** A picture that moves, ready to be drawn at any point of its motion. */
    struct Moving
    {
        QImage source; ///< the photo upright, or a smaller copy still finer than the frame
        QRectF start;  ///< the rectangles in the pixels of source
        QRectF end;
        int filter = 2;
    };
    /** Loads picture @p index's file for @p motion: decoded no smaller than
     *  the frame needs at the motion's closest view (large JPEG files at
     *  1/2, 1/4 or 1/8 when that is enough). A null source when unreadable. */
    static Moving loadMoving(const QString &fileName, const PanZoom &motion, int index, int W, int H,
                             int filter, PixelAspect pixel = {});
    /** The W x H frame of @p moving at @p t (0 .. 1) of its motion. */
    static QImage drawMoving(const Moving &moving, double t, int W, int H);
    /** As above into @p frame, whose pixels are used again when no one else
     *  holds them (a new W x H image otherwise). */
    static void drawMoving(const Moving &moving, double t, int W, int H, QImage &frame);
    /** The motion of every picture as the options decide it. */
    const std::vector<PanZoom> &motions() const { return m_motions; }

    /** A clip ready to be shown at any time of it, fitted into W x H. */
    struct ClipPlayer
    {
        double seconds = 0; ///< how long it plays
        /** The frame @p t seconds after the clip's start (forward only:
         *  an earlier time gives the last frame again); null when unreadable. */
        std::function<QImage(double t)> frameAt;
    };
    /** Opens video @p fileName with the clip settings @p clip; no frameAt
     *  when it cannot be played. */
    static ClipPlayer playClip(const QString &fileName, const QString &clip, int W, int H,
                               PixelAspect pixel = {});

    /** A clip's sound, placed in the output's time. */
    struct ClipSound
    {
        QString file;
        double at = 0;      ///< seconds of the output where the clip starts playing
        double from = 0;    ///< seconds into the file
        double seconds = 0; ///< how long it plays
        double volume = 1;  ///< the clip's own loudness (1 as recorded)
        double musicGain = ClipSettings::DefaultMusic / 100.0; ///< the music's loudness meanwhile
    };
    /** The sounds of the clips that have sound, in show order. */
    std::vector<ClipSound> clipSounds() const;
    /** Seconds of the output where picture @p index's segment begins. */
    double startSeconds(int index) const;

private:
    /** What a clip plays, as the options and the file decide it. */
    struct ClipPlan
    {
        bool valid = false; ///< false: no clip (a photo, or a video that cannot be read)
        double from = 0;
        double seconds = 0;
        double volume = 1;
        double musicGain = ClipSettings::DefaultMusic / 100.0;
        bool hasAudio = false;
        QRect fit; ///< its place in the frame
    };
    struct Prepared
    {
        QImage canvas; ///< the still, or the moving picture's first frame
        Moving moving;
        std::shared_ptr<media::VideoClip> clip; ///< opened at its start
    };
    /** The frame of the current clip @p k frames into its segment. */
    QImage clipFrame(int k);
    /** Seconds of each picture's start and (last) the end, as durationSeconds() counts. */
    std::vector<double> timeline() const;
    void startPicture();
    /** Starts decoding and fitting picture @p index on a helper thread. */
    void prefetch(int index);
    /** Frames of picture @p index's transition. */
    qint64 transitionFrames(int index) const;
    /** Frames of picture @p index's segment. */
    qint64 segmentFrames(int index) const;
    double outputRate() const;

    const PictureList &m_pictures;
    Options m_options;
    /** Photo after photo: a progressive one's buffers serve the next (it
     *  outlives m_next, whose picture may still be decoding). */
    JpegReader::KeepDecodingMemory m_keepDecodingMemory;
    std::unique_ptr<TransitionEngine> m_engine;
    QImage m_black;
    QImage m_firstFrame;
    int m_totalFrames = 0;
    int m_delivered = 0;
    int m_segmentStart = 0;
    int m_segmentEnd = 0;
    int m_current = -1;
    int m_progress = 0;
    bool m_firstPending = false;
    bool m_hold = false;
    bool m_stillDone = false;
    bool m_cancelEnabled = true;
    bool m_finished = false;
    std::vector<PanZoom> m_motions;
    Moving m_moving; ///< the current picture when it moves
    /** Frames a moving picture is drawn into, in turn: the transition keeps
     *  the one drawn last, the other is free again, so no frame-sized
     *  buffer is made (and its pages faulted in) for every frame. */
    QImage m_drawn[2];
    int m_drawnNext = 0;
    bool m_currentMoves = false;
    std::vector<ClipPlan> m_clips;
    std::shared_ptr<media::VideoClip> m_clip; ///< the current picture when it is a clip
    QImage m_clipFirst;                       ///< its first frame, brought in by the transition
    int m_transitionFrames = 1;               ///< frames of the current picture's transition (S)
    std::optional<double> m_rate;             ///< the source rate set last; none: the encoder's own
    std::future<Prepared> m_next;             ///< picture m_nextIndex, being made
    int m_nextIndex = -1;
};
