// Scrambled picture files: every byte of the picture combined with ScrambleMask by
// exclusive-or, no header, same length. The same operation scrambles and unscrambles.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class TOrvelscreen;

// The one mask of every scrambled picture. imagesaver-tool scramble writes with it; savers
// made for this program must be scrambled with the same value.
constexpr uint8_t ScrambleMask = 0x5A;

// Combines every byte of Data with ScrambleMask, first to last, in place.
void ScrambleBytes(QByteArray& data);

// Reads Source whole and returns its unscrambled bytes. Throws std::runtime_error naming the
// file when it cannot be read or is larger than PictureMemoryBudget (refused before reading).
QByteArray DescrambleFile(const QString& source);
// Writes the unscrambled (or, given a plain file, the scrambled) copy of Source to Target,
// creating or replacing it. Throws std::runtime_error naming the file that failed.
void DescrambleFile(const QString& source, const QString& target);

// Loads the scrambled picture FileName into Viewer: unscrambled in memory and decoded from
// there by FileName's extension. Throws when the file cannot be read (the slideshow swallows
// it); a copy that does not decode leaves Viewer's picture as it was.
void LoadScrambledPicture(TOrvelscreen& viewer, const QString& fileName);
