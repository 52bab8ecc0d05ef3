#pragma once

#include <array>

#include <QList>
#include <QString>

/** @brief What mplayer told about the playing file; cleared at each start. */
struct StreamInfo
{
    struct ClipSlot
    {
        QString name;
        QString value;
    };

    QString fileName;
    QString fileFormat;
    QString lengthText;
    QString videoDecoder;
    QString videoCodec;
    int videoBitrate = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    double videoFps = 0;
    double videoAspect = 0;
    QString audioDecoder;
    QString audioCodec;
    int audioBitrate = 0;
    int audioRate = 0;
    int audioChannels = 0;
    std::array<ClipSlot, 10> clip;

    void clear() { *this = StreamInfo(); }

    /** One line of the stream information window. */
    struct Row
    {
        enum Kind { FileName, Heading, Line };
        Kind kind = Line;
        QString label;
        QString value;
    };
    /** The window's lines: the file name, "FILE_FORMAT" and "LENGTH", then
     *  "TAGS", "VIDEO" and "AUDIO" each headed only when it has a line;
     *  empty values are left out; "NO_INFO" alone when no file is known. */
    QList<Row> rows() const;
};

/** "4:3" for 1.3333, "16:9" for 1.7777; else the aspect with three decimals and ":1". */
QString ratioText(double aspect);
