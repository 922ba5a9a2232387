// Transport buttons and the automatic advance through the playlist.
#include "app/form.h"

namespace fw::app {

void TForm1::Image10Click() {
  if (Music.PlaylistCount == 0) return;
  Music.CurrentTrack = Music.PreviousIndex(Music.CurrentTrack);
  PlayTrack(Music.CurrentTrack);
}

// Play, Pause and Stop act on the module in hand and load nothing, so after a
// round of failed loads they leave the advance waiting: only Previous, Next and
// the list begin a new round.
void TForm1::Image11Click() {
  AutoAdvance = 1;
  if (musicReplaced_) {
    // The live view saw the module's file replaced: Play starts the file as it is now.
    BASS_ChannelStop(MusicHandle);
    LoadAndPlay(musicPath_, musicCategory_);
    return;
  }
  BASS_ChannelPlay(MusicHandle, -1);
}

void TForm1::Image12Click() {
  if (BASS_ChannelIsActive(MusicHandle) == kBassActivePaused) {
    BASS_ChannelPlay(MusicHandle, 0);
  } else {
    BASS_ChannelPause(MusicHandle);
  }
}

void TForm1::Image13Click() {
  AutoAdvance = 0;
  BASS_ChannelStop(MusicHandle);
}

void TForm1::Image14Click() {
  if (Music.PlaylistCount == 0) return;
  Music.CurrentTrack = Music.NextIndex(Music.CurrentTrack);
  PlayTrack(Music.CurrentTrack);
}

void TForm1::Timer2Timer() {
  // Without an output device the module's time moves on here, before its end is
  // checked; a lost device is reopened from here too.
  BassHandleDeviceLost();
  CheckEndOfModule();
  PageEasing();
  ReleaseIdlePictureMemory();
}

// A module has ended when it has reached the last order of its sequence and its
// channel is no longer active. The library reports the last order once a module
// has played to its end, so this is true exactly once per module.
void TForm1::CheckEndOfModule() {
  if (AutoAdvance == 0 || Music.PlaylistCount == 0) return;
  bool ended = false;
  if (MusicHandle == 0) {
    // A module that could not be loaded would otherwise stop the playlist for
    // good: count it as ended, so the next entry starts. Once every entry has
    // failed in a row, a playlist of bad files would only be read again and
    // again: wait for the user to press Previous, Next or a list line.
    if (failedLoads_ >= Music.PlaylistCount) return;
    ended = audioReady_ && audioStarted_;
  } else {
    const auto orders = static_cast<std::uint32_t>(BASS_MusicGetLength(MusicHandle, 0));
    const auto order = static_cast<std::uint32_t>(BASS_ChannelGetPosition(MusicHandle) & 0xFFFF);
    ended = order + 1 == orders && BASS_ChannelIsActive(MusicHandle) == kBassActiveStopped;
  }
  if (!ended) return;
  // The advance continues the round: PlayModule would begin a new one.
  const std::int32_t failed = failedLoads_;
  Music.CurrentTrack = Music.NextIndex(Music.CurrentTrack);
  PlayTrack(Music.CurrentTrack);
  failedLoads_ = MusicHandle == 0 ? failed + 1 : 0;
}

}  // namespace fw::app
