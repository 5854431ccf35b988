/*
 * Reads the program's arguments before any application object exists, from one option table that
 * both the parser and the help text are built from. handleCommandLine copies argv into a
 * QStringList, registers the game's and Qt's options with QCommandLineParser, and parses that
 * copy, so argv itself is left for QApplication. A parse error or a positional argument prints to
 * stderr and gives exit code 2; --help or --version prints to stdout and gives 0. Only when none
 * of these apply does it set the desktop file name and return nothing.
 */
#include "app/commandline.h"

#include "version.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace morvessa {

namespace {

// Used in the usage line, in both error messages and in the version line.
constexpr const char* kProgram = "morvessa";
constexpr const char* kDesktopEntry = "morvessa";

// Names are kept without dashes; optionColumn adds them.
struct Option {
    QStringList names;
    QString valueName; // empty: a switch
    QString description;
};

// One line per option; the help text and the parser are both made from this.
const QList<Option>& gameOptions()
{
    // Function-local static, built on the first call; the returned reference stays valid for the
    // program's life.
    static const QList<Option> options{
        {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("Show this help and exit.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, {}, QStringLiteral("Show the version and exit.")},
    };
    return options;
}

// The options QApplication takes out of the command line itself, with one or
// two dashes. Listed so they are accepted here and shown in the help.
const QList<Option>& qtOptions()
{
    // clang-format off
    static const QList<Option> options{
        {{QStringLiteral("platform")}, QStringLiteral("name[:options]"),
         QStringLiteral("Platform plugin (xcb, wayland, offscreen, ...).")},
        {{QStringLiteral("platformpluginpath")}, QStringLiteral("path"),
         QStringLiteral("Folder to load platform plugins from.")},
        {{QStringLiteral("platformtheme")}, QStringLiteral("theme"), QStringLiteral("Platform theme to use.")},
        {{QStringLiteral("plugin")}, QStringLiteral("plugin"), QStringLiteral("Additional plugin to load.")},
        {{QStringLiteral("display")}, QStringLiteral("display"), QStringLiteral("X display to use (X11 only).")},
        {{QStringLiteral("qwindowgeometry")}, QStringLiteral("geometry"),
         QStringLiteral("Position of the main window, as WxH+X+Y.")},
        {{QStringLiteral("geometry")}, QStringLiteral("geometry"), QStringLiteral("The same (X11 only).")},
        {{QStringLiteral("qwindowtitle")}, QStringLiteral("title"), QStringLiteral("Title of the main window.")},
        {{QStringLiteral("qwindowicon")}, QStringLiteral("file"), QStringLiteral("Icon of the windows.")},
        {{QStringLiteral("style")}, QStringLiteral("style"), QStringLiteral("Widget style (Fusion, Windows, ...).")},
        {{QStringLiteral("stylesheet")}, QStringLiteral("file"), QStringLiteral("Qt style sheet to apply.")},
        {{QStringLiteral("session")}, QStringLiteral("id"), QStringLiteral("Session to restore.")},
        {{QStringLiteral("reverse")}, {}, QStringLiteral("Lay the windows out right to left.")},
        {{QStringLiteral("widgetcount")}, {}, QStringLiteral("Print the number of widgets left at exit.")},
    };
    // clang-format on
    return options;
}

// One-letter names always get one dash. Example: {"h","help"} with doubleDash gives "-h, --help";
// "platform" without it gives "-platform <name[:options]>".
QString optionColumn(const Option& o, bool doubleDash)
{
    QStringList names;
    for (const QString& n : o.names)
        names.append((n.size() == 1 || !doubleDash ? QStringLiteral("-") : QStringLiteral("--")) + n);
    QString column = names.join(QStringLiteral(", "));
    if (!o.valueName.isEmpty())
        column += QStringLiteral(" <%1>").arg(o.valueName);
    return column;
}

QString helpText()
{
    QString text = QStringLiteral("Usage: %1 [options]\n"
                                  "Morvessa, a video slot machine: five reels, 25 paylines, an expanding Wild,\n"
                                  "Scatter pays and a double-up card gamble, played for credits. The players'\n"
                                  "records are kept in $XDG_CONFIG_HOME/Morvessa/old.ini, by default\n"
                                  "~/.config/Morvessa/old.ini.\n"
                                  "\nOptions:\n")
                       .arg(QLatin1String(kProgram));
    // The width is the widest column of both tables, so the two sections line up in one column.
    qsizetype width = 0;
    for (const Option& o : gameOptions())
        width = std::max(width, optionColumn(o, true).size());
    for (const Option& o : qtOptions())
        width = std::max(width, optionColumn(o, false).size());
    auto section = [&text, width](const QList<Option>& options, bool doubleDash) {
        for (const Option& o : options)
            text += QStringLiteral("  %1  %2\n").arg(optionColumn(o, doubleDash), -int(width)).arg(o.description);
    };
    section(gameOptions(), true);
    text += QStringLiteral("\nQt options (one or two dashes):\n");
    section(qtOptions(), false);
    text += QStringLiteral("\nSee morvessa(6) for how to play.\n");
    return text;
}

// Adds no newline, so every caller's text ends with its own "\n".
void print(std::FILE* to, const QString& text) { std::fputs(text.toLocal8Bit().constData(), to); }

} // namespace

std::optional<int> handleCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    // Qt's own options are single-dash words: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registering Qt's options as well means they parse without an unknown-option error. Since
    // only the copied list is parsed, they stay in argv for QApplication.
    for (const auto* list : {&gameOptions(), &qtOptions()})
        for (const Option& o : *list)
            parser.addOption(QCommandLineOption(o.names, o.description, o.valueName));

    // parse() does not print or exit on its own, unlike process(), so the message and exit code 2
    // are chosen here.
    if (!parser.parse(arguments)) {
        print(stderr,
              QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                  .arg(QLatin1String(kProgram), parser.errorText()));
        return 2;
    }
    // Only the first stray argument is named, however many there are.
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr,
              QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help' for more information.\n")
                  .arg(QLatin1String(kProgram), parser.positionalArguments().constFirst()));
        return 2;
    }
    // Checked before --version, so when both are given only the help is printed.
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, helpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QLatin1String(kVersion)));
        return 0;
    }
    // Reached only when the game will start.
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopEntry));
    return std::nullopt;
}

} // namespace morvessa
