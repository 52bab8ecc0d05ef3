/*
 * Keeps one player (playlist, engine, window) for the whole program in a file-local pointer, built
 * on the first call to player() and reached through the entry points below. That first call loads
 * the settings and hooks the application's aboutToQuit signal, so the window is destroyed while
 * the application still exists and its exit code is saved first when auto-quit is on.
 * runPlayerCommand installs the widget dialog service, applies the command-line options, shows the
 * window and runs the event loop. It then repeats the same teardown itself; once the quit hook has
 * reset the pointer, the null check makes that second pass do nothing.
 */
#include "PlayerEntry.h"

#include <memory>

#include <QApplication>

#include "TvideoplayerForm.h"
#include "common/platform/DialogService.h"
#include "common/widgets/WidgetDialogService.h"
#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"

namespace LumevoraPlayer {

namespace {

/** The window goes before the engine it shows, the engine before its playlist. */
struct Player
{
    TPlaylist playlist;
    // Declared after the playlist, so the playlist is already built when the engine takes its
    // address.
    Core core{&playlist};
    std::unique_ptr<TvideoplayerForm> window;

    Player()
    {
        const PlayerSettings settings = PlayerSettings::load();
        core.setSettings(settings);
        // The window is made after the engine has its settings, and its start flags come from the
        // same loaded settings.
        window = std::make_unique<TvideoplayerForm>(&core, &playlist);
        window->setStartFullscreen(settings.fullscreen);
        window->setAutoQuit(settings.autoQuit);
    }
    ~Player() { window.reset(); }
};

std::unique_ptr<Player> s_player;
int s_exitCode = 0; ///< kept from the window, which goes before the event loop returns

Player &player()
{
    if (!s_player) {
        s_player = std::make_unique<Player>();
        // Windows must go while the application still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            // The window's exit code is kept only in auto-quit mode; otherwise s_exitCode stays 0.
            if (s_player && s_player->window->autoQuit())
                s_exitCode = s_player->window->exitCode();
            s_player.reset();
        });
    }
    return *s_player;
}

} // namespace

TvideoplayerForm *playerWindow()
{
    return player().window.get();
}

void playFiles(const QStringList &paths)
{
    playerWindow()->openPaths(paths);
}

void appendAndPlay(const QString &path)
{
    playerWindow()->appendAndPlay(path);
}

int runPlayerCommand(const QStringList &arguments)
{
    setDialogService(std::make_shared<WidgetDialogService>());
    TvideoplayerForm *window = playerWindow();
    const QStringList entries = window->applyOptions(arguments);
    window->show();
    if (!entries.isEmpty())
        window->openPaths(entries);
    const int code = QApplication::exec();
    if (s_player && s_player->window->autoQuit())
        s_exitCode = s_player->window->exitCode();
    s_player.reset();
    // A nonzero code from the event loop wins; otherwise the window's saved code is returned. For
    // example, if exec returns 0 and the auto-quit window reported 2, the result is 2.
    return code != 0 ? code : s_exitCode;
}

} // namespace LumevoraPlayer
