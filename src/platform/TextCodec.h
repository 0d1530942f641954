// The text encodings of the files a saver reads and writes back unchanged: Windows-1252, in
// which every byte sequence decodes and encodes back as it was; UTF-8 with or without a byte
// order mark; UTF-16 of either byte order after its byte order mark.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

enum class TEncoding { Utf8, Utf8WithBom, Windows1252, Utf16Le, Utf16Be };

struct TDecodedText {
    TEncoding Encoding = TEncoding::Utf8;
    QString Text;
    QByteArray Tail; // the odd last byte of a UTF-16 text, kept as it stands
};

// UTF-16 after its byte order mark (code unit by code unit, lone surrogates kept), else UTF-8
// when the bytes (after a UTF-8 byte order mark, if any) are exactly valid UTF-8, else
// Windows-1252. EncodeText(Text, Encoding) + Tail gives the bytes back.
TDecodedText DecodeText(const QByteArray& bytes);
// The text in the encoding, with the byte order mark that the encoding names.
QByteArray EncodeText(QStringView text, TEncoding encoding);

// Windows-1252. The five bytes the code page leaves undefined stand for the C1 controls of
// the same numbers. EncodeCp1252 writes '?' for a character without a byte: check with
// CharactersOutsideCp1252 first.
QString DecodeCp1252(QByteArrayView bytes);
QByteArray EncodeCp1252(QStringView text);
// The characters of the text that have no byte in the code page, each once, in order (a
// surrogate pair counts as one character).
QStringList CharactersOutsideCp1252(QStringView text);
