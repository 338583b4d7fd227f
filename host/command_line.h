#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace host {

// What the command line asks of the program. Options of our own are GNU-style ("--help"); Qt's
// own (-platform, -display, …, also written with two dashes) are left to Qt, and "--" ends the
// options, so that a file name may start with a dash.
struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::optional<QString> file;  // the first file named, as given
    QString unknown;              // the option not understood, for usageError
};

// `arguments` without the program's own name.
CommandLine parseCommandLine(const QStringList& arguments);

// The texts printed, `program` being the name the program was started by.
QString helpText(const QString& program);
QString versionText(const QString& program);
QString usageText(const QString& program, const QString& unknown);

}  // namespace host
