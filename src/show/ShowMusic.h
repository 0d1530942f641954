// The show's way to the background-music playlist: the four playlist operations the
// full-screen show calls, in one place.
#pragma once

#include <QStringList>

void ShowMusicStop();
void ShowMusicSetPlaylist(const QStringList& pieces, bool randomOrder, bool loop);
void ShowMusicPlayNext();
void ShowMusicClearPlaylist();
