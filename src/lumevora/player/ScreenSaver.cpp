/*
 * Holds at most one inhibit cookie from the session bus screen-saver service. inhibit() keeps the
 * cookie that Inhibit returns. release() sends UnInhibit with that cookie and resets it to 0, and
 * the destructor calls release(). A cookie of 0 means not inhibited.
 */
#include "lumevora/player/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    release();
}

void ScreenSaverInhibitor::inhibit(const QString &reason)
{
    // When already inhibited, the call keeps the first cookie and sends nothing.
    if (m_cookie != 0)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screenSaver(kService, kPath, kService, bus);
    if (!screenSaver.isValid())
        return;
    const QDBusReply<quint32> reply =
        screenSaver.call(QStringLiteral("Inhibit"), QStringLiteral("lumevora"), reason);
    if (reply.isValid())
        m_cookie = reply.value();
}

void ScreenSaverInhibitor::release()
{
    if (m_cookie == 0)
        return;
    QDBusInterface screenSaver(kService, kPath, kService, QDBusConnection::sessionBus());
    if (screenSaver.isValid())
        screenSaver.call(QStringLiteral("UnInhibit"), m_cookie);
    m_cookie = 0;
}
