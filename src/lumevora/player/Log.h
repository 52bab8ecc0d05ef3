#pragma once

#include <QObject>
#include <QStringList>

/** @brief The player's output log: the command line and mplayer's output. */
class PlayerLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void addLine(const QString &text);
    void clear();
    /** Replaces the last line (adds one when the log is empty). */
    void replaceLastLine(const QString &text);
    const QStringList &lines() const { return m_lines; }
    QString lastLine() const { return m_lines.isEmpty() ? QString() : m_lines.last(); }

signals:
    void lineAdded(const QString &text);
    void lastLineReplaced(const QString &text);
    void cleared();

private:
    QStringList m_lines;
};

/** @brief The typed slave commands, walked with the arrow keys. */
class CommandHistory
{
public:
    /** Remembers @p command at the end; the position moves past it. */
    void add(const QString &command);
    /** Up arrow: the previous entry, or nothing at the start. */
    bool up(QString *shown);
    /** Down arrow: the next entry, empty text past the end; false at the end. */
    bool down(QString *shown);

private:
    QStringList m_entries;
    qsizetype m_position = 0;
};
