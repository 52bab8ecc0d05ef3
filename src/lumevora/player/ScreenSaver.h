#pragma once

#include <QString>

/**
 * @brief Keeps the display (or only the system) awake while a file plays,
 * through the desktop's screen-saver inhibit interface on the session bus.
 * Without such a desktop it does nothing.
 */
class ScreenSaverInhibitor
{
public:
    ScreenSaverInhibitor() = default;
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    /** Inhibits once until release(); @p reason is shown by some desktops. */
    void inhibit(const QString &reason);
    void release();
    bool isInhibited() const { return m_cookie != 0; }

private:
    quint32 m_cookie = 0;
};
