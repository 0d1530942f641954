// The `programs:` resource of ~/.xscreensaver, edited as bytes one line at a time, so that
// every line an edit does not add or join stays as it was.
//
// The resource is a multi-line value: each entry is one command ending in the two characters
// "\n", and every line but the value's last ends in a backslash, which joins it to the next
// line. xscreensaver-settings writes it as (between the bars)
//
//   |programs:                                 \|
//   |                  maze -root              \n\|
//   |-  GL:            superquadrics -root     \n\|
//   ||
//
// (a leading "-" disables an entry, "GL:" names a visual, a "Label" in double quotes may
// precede the command).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program of every entry of the list, in order, as /bin/sh reads the command's first word.
QStringList ListedPrograms(const QByteArray& file);

// The file with `command` appended to its programs list (the resource is made when missing),
// or unchanged when `program` is listed already (enabled or not). Appending keeps the indexes
// of the entries before it, which the "selected" resource refers to.
QByteArray AddProgram(const QByteArray& file, const QByteArray& command, const QString& program);

// The file without the entries that run `program` on lines of their own (an entry that shares
// a line with others is left alone).
QByteArray RemoveProgram(const QByteArray& file, const QString& program);

// The file with the entry of `program` that stands on a line of its own running `command`
// instead, its "-" and visual kept; unchanged when no such line runs it or it runs `command`
// already.
QByteArray ReplaceProgram(const QByteArray& file, const QString& program,
                          const QByteArray& command);

// The command of an entry that runs `executable` with -root, after `label` in double quotes
// when one is given: the name xscreensaver-settings lists the entry by (without one it makes
// a name of the program's file name). XScreenSaver hands a command with shell characters to
// /bin/sh and splits any other at blanks, so a path with blanks or such characters goes in
// single quotes; xscreensaver-settings, though, splits it at its blanks all the same, so such
// a path is best avoided.
QByteArray ProgramCommand(const QString& executable, const QString& label = {});

// The file with the resources "mode" set to "one" and "selected" to the index of `program`'s
// entry among all entries of the list (disabled ones count, as the daemon counts them): the
// daemon then shows that program alone. A resource's line keeps its key and the blanks after
// the colon; a missing one is added before the programs list. Unchanged when `program` is
// not listed.
QByteArray SelectProgram(const QByteArray& file, const QString& program);
