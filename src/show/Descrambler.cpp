#include "show/Descrambler.h"

#include "platform/RegularFile.h"
#include "transition/Orvelscreen.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>
#include <string>

void ScrambleBytes(QByteArray& data) {
    char* p = data.data();
    for (qsizetype i = 0, n = data.size(); i < n; ++i) p[i] = char(uint8_t(p[i]) ^ ScrambleMask);
}

QByteArray DescrambleFile(const QString& source) {
    QFile in;
    if (!OpenRegularFile(in, source))
        throw std::runtime_error("Cannot read " + source.toStdString());
    // The budget of plain pictures, checked before a byte is read: the whole file is held
    // in memory, and a larger one would be refused by the decoder anyway.
    if (in.size() > PictureMemoryBudget)
        throw std::runtime_error(source.toStdString() + " is larger than " +
                                 std::to_string(PictureMemoryBudget >> 20) + " MiB");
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
