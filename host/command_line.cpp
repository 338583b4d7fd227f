/*
 * Sorts the arguments into a file, an action or an option left to Qt, and builds the texts printed
 * for the actions that end the program. Parsing goes left to right and stops at the first help,
 * version or unknown option, so "--help --bogus" asks for help while "--bogus --help" is a usage
 * error. Nothing is printed here and no application object is needed.
 */
#include "command_line.h"

#include <QHash>

namespace host {

namespace {

// Qt's command-line options (see QGuiApplication and QApplication), with whether each takes a
// value: they reach Qt untouched.
const QHash<QString, bool>& qtOptions() {
    static const QHash<QString, bool> options{
        {QStringLiteral("platform"), true},        {QStringLiteral("platformpluginpath"), true},
        {QStringLiteral("platformtheme"), true},   {QStringLiteral("plugin"), true},
        {QStringLiteral("qwindowgeometry"), true}, {QStringLiteral("qwindowicon"), true},
        {QStringLiteral("qwindowtitle"), true},    {QStringLiteral("display"), true},
        {QStringLiteral("geometry"), true},        {QStringLiteral("style"), true},
        {QStringLiteral("stylesheet"), true},      {QStringLiteral("session"), true},
        {QStringLiteral("reverse"), false},        {QStringLiteral("widgetcount"), false},
        {QStringLiteral("nograb"), false},         {QStringLiteral("dograb"), false},
        {QStringLiteral("sync"), false},
    };
    return options;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as a file name, as does everything after "--", including a later
        // "--help".
        if (!options || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            // Only the first file is kept; more are ignored without an error.
            if (!line.file) line.file = argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::version;
            return line;
        }
        // Qt's own, with one dash or two; "name=value" or "name value".
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // Noted before the name is cut at "=", since afterwards "platform=xcb" and "platform" look
        // alike.
        const bool joined = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        const auto qt = qtOptions().constFind(name);
        if (qt != qtOptions().constEnd()) {
            // In "-platform xcb" the value is skipped, or "xcb" would be taken for the file;
            // "-platform=xcb" already holds it. If the value is missing at the end, the index
            // passes the size and the loop simply ends.
            if (*qt && !joined) ++i;  // its value
            continue;
        }
        line.action = CommandLine::Action::usageError;
        // Keeps the argument as typed, with its dashes and any "=value", for the message.
        line.unknown = argument;
        return line;
    }
    return line;
}

QString helpText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [OPTION]... [FILE]\n"
               "Study a film or a lesson one subtitle cue at a time.\n"
               "\n"
               "FILE, an MP4 video or an SRT subtitle file, is imported as if it were dropped on the\n"
               "window. When the player is already running, FILE goes to its window, which comes to\n"
               "the front, and this command ends at once.\n"
               "\n"
               "Options:\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n"
               "      --         end of options: what follows is a file name\n")
        .arg(program);
}

QString versionText(const QString& program) {
    return QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TESSA_VERSION));
}

QString usageText(const QString& program, const QString& unknown) {
    // Both values go into one arg() call, so a "%1" typed inside the unknown option is printed as
    // it is and not replaced.
    return QStringLiteral("%1: unknown option '%2'\nUsage: %1 [--help] [--version] [FILE]\n").arg(program, unknown);
}

}  // namespace host
