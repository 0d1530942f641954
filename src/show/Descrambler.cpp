#include "show/Descrambler.h"

#include "transition/Orvelscreen.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

void ScrambleBytes(QByteArray& data) {
    char* p = data.data();
    for (qsizetype i = 0, n = data.size(); i < n; ++i) p[i] = char(uint8_t(p[i]) ^ ScrambleMask);
}

QByteArray DescrambleFile(const QString& source) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + source.toStdString());
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read " + source.toStdString());
    ScrambleBytes(data);
    return data;
}

void DescrambleFile(const QString& source, const QString& target) {
    const QByteArray data = DescrambleFile(source);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw std::runtime_error("Cannot write " + target.toStdString());
}

// Unscrambled in memory and decoded from there, where a temporary file beside the saver
// would be shared by every saver process of the folder (preview and show at once).
void LoadScrambledPicture(TOrvelscreen& viewer, const QString& fileName) {
    const QByteArray bytes = DescrambleFile(fileName);
    viewer.LoadPictureBytes(bytes, UpperExtension(fileName));
}
