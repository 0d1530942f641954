// Installing a saved saver as an XScreenSaver hack, with the installer's messages passed on
// line by line.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Runs the install for the saver NAME in its folder; `say` gets each message, `done` the outcome.
// Both are called on the GUI thread while `context` lives.
void InstallAsScreenSaver(const QString& folder, const QString& name, QObject* context,
                          std::function<void(const QString&)> say, std::function<void(bool)> done);
