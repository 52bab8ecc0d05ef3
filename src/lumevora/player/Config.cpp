/*
 * Loads and saves the player's options as key=value lines in one INI section, whose name is
 * matched ignoring case. readIniText applies only the keys found inside that section. It turns
 * coded texts into indices through the four text lists, where a text's position in its list is its
 * stored code. load layers several files over the defaults by calling readIni on each file in
 * turn. saveIni rereads the current file, drops the old copies of its own keys, writes fresh
 * values right under the first matching header and keeps every other line in place.
 */
#include "lumevora/player/Config.h"

#include <QFile>
#include <QSaveFile>

#include "common/platform/AppFolders.h"
#include "common/platform/TimeText.h"

namespace {

// Compared with names that isSectionLine has already trimmed and lowercased, so "[ Veltro ]" and
// "[VELTRO]" both match.
const QString kSection = QStringLiteral("veltro");

// Surrounding spaces and case are ignored, so " Auto " gives 1 among the postproc texts; a text
// not in the list returns current unchanged.
int codeOf(const QStringList &texts, const QString &value, int current)
{
    const int index = texts.indexOf(value.trimmed().toLower());
    return index >= 0 ? index : current;
}

void readBool(const QString &value, bool &target)
{
    // A value DecimalText cannot read as a whole number leaves target as it was; any nonzero
    // number, such as 2 or -1, means true.
    if (const auto n = DecimalText::toInt(value))
        target = *n != 0;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString decode(const QByteArray &bytes)
{
    // INI files written on other systems may be Latin-1.
    const QString text = QString::fromUtf8(bytes);
    // A single byte sequence that is not valid UTF-8 yields a replacement character, and then the
    // whole text is read as Latin-1 instead.
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
}

bool isSectionLine(const QString &trimmed, QString *name)
{
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return false;
    *name = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
    return true;
}

} // namespace

QStringList PlayerSettings::audioOutTexts()
{
    // The order must match the AudioOutput enum, because readIniText stores the index and saveIni
    // looks the text up by code.
    return {QStringLiteral("nosound"), QStringLiteral("null"), QStringLiteral("alsa"),
            QStringLiteral("pulse")};
}

QStringList PlayerSettings::postprocTexts()
{
    return {QStringLiteral("off"), QStringLiteral("auto"), QStringLiteral("max")};
}

QStringList PlayerSettings::deinterlaceTexts()
{
    return {QStringLiteral("off"), QStringLiteral("simple"), QStringLiteral("adaptive")};
}

QStringList PlayerSettings::aspectTexts()
{
    return {QStringLiteral("auto"), QStringLiteral("4:3"), QStringLiteral("16:9"), QStringLiteral("2.35:1")};
}

void PlayerSettings::readIniText(const QString &text)
{
    // Keys count only after a matching header. A header of any other name switches them off again,
    // and a second matching section applies over the first.
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        QString section;
        if (isSectionLine(line, &section)) {
            inSection = section == kSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=' gives -1 and one starting with '=' has an empty key, so both are
        // skipped; only the first '=' splits, so a value may contain more.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("audioout")) {
            // Files written for the older sound systems name them differently.
            const QString lower = value.toLower();
            if (lower == QLatin1String("win32"))
                audioOut = Alsa;
            else if (lower == QLatin1String("dsound"))
                audioOut = Pulse;
            else
                audioOut = codeOf(audioOutTexts(), value, audioOut);
        } else if (key == QLatin1String("audiodev")) {
            // A negative number or a text that is not a number keeps the current device.
            if (const auto n = DecimalText::toInt(value); n && *n >= 0)
                audioDev = *n;
        } else if (key == QLatin1String("postproc")) {
            postproc = codeOf(postprocTexts(), value, postproc);
        } else if (key == QLatin1String("deinterlace")) {
            deinterlace = codeOf(deinterlaceTexts(), value, deinterlace);
        } else if (key == QLatin1String("aspect")) {
            aspect = codeOf(aspectTexts(), value, aspect);
        } else if (key == QLatin1String("reindex")) {
            readBool(value, reIndex);
        } else if (key == QLatin1String("softvol")) {
            readBool(value, softVol);
        } else if (key == QLatin1String("priorityboost")) {
            readBool(value, priorityBoost);
        } else if (key == QLatin1String("params")) {
            params = value;
        } else if (key == QLatin1String("fullscreen")) {
            readBool(value, fullscreen);
        } else if (key == QLatin1String("autoquit")) {
            readBool(value, autoQuit);
        }
    }
}

bool PlayerSettings::readIni(const QString &file)
{
    QFile f(file);
    // Only a file that cannot be opened reports false; a readable file without the section still
    // returns true and changes nothing.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    readIniText(decode(f.readAll()));
    return true;
}

bool PlayerSettings::saveIni(const QString &file) const
{
    // Fullscreen and AutoQuit are not among these keys, so their existing lines stay as they are.
    // For a code outside its text list, value() yields an empty text.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("AudioOut"), audioOutTexts().value(audioOut)},
        {QStringLiteral("AudioDev"), QString::number(audioDev)},
        {QStringLiteral("Postproc"), postprocTexts().value(postproc)},
        {QStringLiteral("Deinterlace"), deinterlaceTexts().value(deinterlace)},
        {QStringLiteral("Aspect"), aspectTexts().value(aspect)},
        {QStringLiteral("ReIndex"), boolText(reIndex)},
        {QStringLiteral("SoftVol"), boolText(softVol)},
        {QStringLiteral("PriorityBoost"), boolText(priorityBoost)},
        {QStringLiteral("Params"), params},
    };

    QStringList lines;
    {
        QFile old(file);
        if (old.open(QIODevice::ReadOnly))
            lines = decode(old.readAll()).split(QLatin1Char('\n'));
        // Dropping trailing blank lines and each line's CR makes the rewritten file use LF
        // throughout and end with exactly one.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        for (QString &l : lines)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
    }

    // Drop our keys from the existing section and put the new values at its start.
    QStringList out;
    bool inSection = false;
    bool written = false;
    const auto writeValues = [&] {
        for (const auto &[key, value] : values)
            out << key + QLatin1Char('=') + value;
        written = true;
    };
    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        QString section;
        if (isSectionLine(trimmed, &section)) {
            inSection = section == kSection;
            out << line;
            // Values go only under the first matching header. written keeps a later matching
            // section from getting a second copy, though its old keys are still dropped below.
            if (inSection && !written)
                writeValues();
            continue;
        }
        if (inSection) {
            const QString key = trimmed.section(QLatin1Char('='), 0, 0).trimmed();
            const bool ours = std::any_of(values.begin(), values.end(), [&](const auto &v) {
                return v.first.compare(key, Qt::CaseInsensitive) == 0;
            });
            // A line naming one of our keys but lacking '=' is kept, as are comments, whose key
            // part begins with ';' or '#'.
            if (ours && trimmed.contains(QLatin1Char('=')))
                continue;
        }
        out << line;
    }
    if (!written) {
        if (!out.isEmpty())
            out << QString();
        out << QStringLiteral("[Veltro]");
        writeValues();
    }

    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Written as UTF-8 even when the old file was read as Latin-1; the file is not replaced unless
    // commit succeeds.
    f.write((out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

PlayerSettings PlayerSettings::load()
{
    PlayerSettings settings;
    // Each file applies over the ones before it and unreadable files are skipped, so the user's
    // Veltro.ini, read last, wins.
    for (const QString &folder : {AppFolders::resourceFolder(), AppFolders::configFolder()}) {
        settings.readIni(folder + QStringLiteral("autorun.inf"));
        settings.readIni(folder + QStringLiteral("Veltro.ini"));
    }
    return settings;
}

QString PlayerSettings::userIniPath()
{
    // This is the file load reads last, so saved values take effect on the next load.
    return AppFolders::configFolder() + QStringLiteral("Veltro.ini");
}
