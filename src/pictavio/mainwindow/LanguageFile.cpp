/*
 * Reads INI-style language text into sections of key and value pairs and applies one section to a
 * window, setting captions, hints, text lines and list items of the window and its named child
 * objects. parse() does the text work and read() wraps it for a file. apply() sends each key to
 * one of the setters by its property part and counts only the texts that were actually replaced.
 * Keys whose window prefix, control name or property do not fit are skipped without notice.
 */
#include "pictavio/mainwindow/LanguageFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QWidget>

namespace LanguageFile {

Sections parse(const QByteArray &text)
{
    Sections sections;
    QString current;
    const QList<QByteArray> lines = text.split('\n');
    // raw is a copy so the carriage return can be chopped line by line.
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and lines starting with ";" are skipped; a ";" later in a line stays part of
        // its value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ TForm1 ]" becomes the section "TForm1".
            current = line.mid(1, line.size() - 2).trimmed();
            // Creates the section even when no key follows, so an empty section is still in the
            // result.
            sections[current];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no "=", or starting with it, or a key before any section header, is dropped;
        // "Caption=Hello" before "[TForm1]" is ignored.
        if (eq <= 0 || current.isEmpty())
            continue;
        // The key is trimmed but the value starts right after the "=", so "A = b" gives key "A"
        // and value " b"; a repeated key replaces the earlier one.
        sections[current].insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return sections;
}

Sections read(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives no sections, so apply() then changes nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

namespace {

bool setCaption(QObject *control, const QString &text)
{
    // Menus, buttons, labels, group boxes and line edits are all widgets, so they must be tested
    // before the general widget branch below.
    if (auto *action = qobject_cast<QAction *>(control))
        action->setText(text);
    else if (auto *menu = qobject_cast<QMenu *>(control))
        menu->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *widget = qobject_cast<QWidget *>(control)) {
        // A tab page: its caption is the tab text.
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
                // A page of a tab widget takes the text as its tab label; an ancestor tab widget
                // that does not hold this widget lets the search go on upwards.
                const int index = tabs->indexOf(widget);
                if (index >= 0) {
                    tabs->setTabText(index, text);
                    return true;
                }
            }
        // A widget that is no tab page takes the text as its window title, which is shown only
        // when it is a top-level window.
        widget->setWindowTitle(text);
    } else
        return false;
    return true;
}

bool setHint(QObject *control, const QString &text)
{
    // An action's hint goes to both its tooltip and its status bar tip.
    if (auto *action = qobject_cast<QAction *>(control)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto *widget = qobject_cast<QWidget *>(control)) {
        widget->setToolTip(text);
    } else
        return false;
    return true;
}

bool setLine(QObject *control, int line, const QString &text)
{
    // The value "fsdef" leaves the line as it is and does not count as replaced.
    if (text == QLatin1String("fsdef"))
        return false;
    QStringList lines;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        lines = memo->toPlainText().split(QLatin1Char('\n'));
    else if (auto *label = qobject_cast<QLabel *>(control))
        lines = label->text().split(QLatin1Char('\n'));
    else
        return false;
    // Missing lines are padded with empty ones: a label with two lines and the key "lines[4]" ends
    // with five lines, the fifth holding the text.
    while (lines.size() <= line)
        lines.append(QString());
    lines[line] = text;
    // The control passed one of the two casts above, so the label cast here cannot be null.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(lines.join(QLatin1Char('\n')));
    else
        qobject_cast<QLabel *>(control)->setText(lines.join(QLatin1Char('\n')));
    return true;
}

bool setItem(QObject *control, int item, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // An index past the end changes nothing; the combo box is not extended.
        if (item >= combo->count())
            return false;
        combo->setItemText(item, text);
        return true;
    }
    if (auto *group = qobject_cast<QGroupBox *>(control)) {
        // Radio buttons are numbered in the order findChildren returns them, nested children
        // included.
        const QList<QRadioButton *> radios = group->findChildren<QRadioButton *>();
        if (item >= radios.size())
            return false;
        radios.at(item)->setText(text);
        return true;
    }
    return false;
}

} // namespace

int apply(QWidget *window, const Sections &sections)
{
    // A null window or no section with the window's object name gives zero.
    if (!window)
        return 0;
    const QString name = window->objectName();
    const auto found = sections.constFind(name);
    if (found == sections.constEnd())
        return 0;
    // Matches "lines[N]" or "items[N]" in any letter case; N must be digits only, so a negative
    // index never matches.
    static const QRegularExpression indexed(QStringLiteral("^(lines|items)\\[(\\d+)\\]$"),
                                            QRegularExpression::CaseInsensitiveOption);
    int replaced = 0;
    for (auto it = found->constBegin(); it != found->constEnd(); ++it) {
        const QString &key = it.key();
        // Keys repeat the window name, as "TForm1.Caption" inside [TForm1]; a key for another
        // window is skipped.
        if (!key.startsWith(name + QLatin1Char('.')))
            continue;
        const QString rest = key.mid(name.size() + 1);
        // "TForm1.Caption" sets the window's own title.
        if (rest.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
            window->setWindowTitle(it.value());
            ++replaced;
            continue;
        }
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        // A rest with no dot, such as "Foo", or a leading dot, such as ".Hint", names no control
        // and is skipped.
        if (dot <= 0)
            continue;
        // The control is looked up among all descendants by object name. The property is
        // everything after the first dot, so "A.B.Caption" looks for control "A" with property
        // "B.Caption", which matches no setter.
        QObject *control = window->findChild<QObject *>(rest.left(dot));
        if (!control)
            continue;
        const QString property = rest.mid(dot + 1);
        bool done = false;
        if (property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            done = setCaption(control, it.value());
        else if (property.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
            done = setHint(control, it.value());
        else if (const QRegularExpressionMatch m = indexed.match(property); m.hasMatch())
            done = m.captured(1).compare(QLatin1String("lines"), Qt::CaseInsensitive) == 0
                       ? setLine(control, m.captured(2).toInt(), it.value())
                       : setItem(control, m.captured(2).toInt(), it.value());
        // Only setters that return true add to the count.
        if (done)
            ++replaced;
    }
    return replaced;
}

} // namespace LanguageFile
